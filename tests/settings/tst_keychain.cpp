// Runs against the real secret store; with-keyring.sh prepares each
// situation (a private D-Bus session with an unlocked gnome-keyring, the
// same keyring locked, no session bus) and names the test functions that
// belong to it.
#include "support/fixedclock.h"
#include "settings/fieldstore.h"
#include "settings/keychainsecretstore.h"
#include "settings/scramble.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Result = SecretStore::Result;

namespace {

const QString kPassword = QStringLiteral("pässwört €密 ");

// Takes every call to the secret service and never answers, like a service
// that hangs.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // unlocked keyring
    void storeRoundTrip();
    void passwordMovesIntoStore();
    // locked keyring, no session bus
    void fieldFallsBackToFile();
    // a secret service that never answers
    void silentServiceCountsAsUnavailable();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock{4711.0};
};

void TestKeychain::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("ZEVUR_KEYRING_TEST"))
        QSKIP("needs the secret store prepared by tests/settings/with-keyring.sh");
}

void TestKeychain::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestKeychain::storeRoundTrip()
{
    KeychainSecretStore store;
    QString password;
    QCOMPARE(store.deletePassword(), Result::Ok);
    QCOMPARE(store.readPassword(password), Result::NotFound);

    QCOMPARE(store.writePassword(kPassword), Result::Ok);
    QCOMPARE(store.readPassword(password), Result::Ok);
    QCOMPARE(password, kPassword);
    password.clear();
    QCOMPARE(KeychainSecretStore().readPassword(password), Result::Ok);
    QCOMPARE(password, kPassword);

    QCOMPARE(store.deletePassword(), Result::Ok);
    QCOMPARE(store.readPassword(password), Result::NotFound);
    QCOMPARE(store.deletePassword(), Result::Ok);
}

void TestKeychain::passwordMovesIntoStore()
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[common]\r\n3=" + ScrambleField(kPassword, true, m_clock).toLatin1() + "\r\n");
    file.close();

    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(3);
    QCOMPARE(loaded.text, kPassword);
    QCOMPARE(loaded.statusText, QString());
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("3"), QStringLiteral("<none>"),
                              iniPath()),
             QStringLiteral("<none>"));

    QString inStore;
    QCOMPARE(KeychainSecretStore().readPassword(inStore), Result::Ok);
    QCOMPARE(inStore, kPassword);
    QCOMPARE(secrets.deletePassword(), Result::Ok);
}

void TestKeychain::fieldFallsBackToFile()
{
    KeychainSecretStore secrets;
    QString password;
    QVERIFY(secrets.readPassword(password) != Result::Ok);
    QCOMPARE(secrets.writePassword(kPassword), Result::Unavailable);

    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = store.SaveField(3, kPassword);
    QVERIFY(saved.saved);
    QVERIFY(saved.passwordInSettingsFile);
    QCOMPARE(saved.statusText, kPasswordInSettingsFileText);

    IniStore nextRunIni;
    FieldStore nextRun(nextRunIni, secrets, m_clock, iniPath());
    QCOMPARE(nextRun.LoadField(3).text, kPassword);
}

void TestKeychain::silentServiceCountsAsUnavailable()
{
    SilentService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &service,
                                      QDBusConnection::SubPath));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    KeychainSecretStore secrets(QStringLiteral("Zevur-Ezaz"), QStringLiteral("password"),
                                std::chrono::milliseconds(500));
    QString password;
    QCOMPARE(secrets.readPassword(password), Result::Unavailable);
    // After a call that got no answer, later calls give up too.
    QCOMPARE(secrets.writePassword(kPassword), Result::Unavailable);

    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    QVERIFY(store.SaveField(3, kPassword).passwordInSettingsFile);
    QCOMPARE(store.LoadField(3).text, kPassword);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
