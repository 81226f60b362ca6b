// Runs against the real secret store; with-keyring.sh prepares each
// situation (a private D-Bus session with an unlocked gnome-keyring, the
// same keyring locked, no session bus, a service that never answers, a
// keyring that starts late) and names the test functions that belong to it.
#include "support/fixedclock.h"
#include "settings/fieldstore.h"
#include "settings/keychainsecretstore.h"
#include "settings/passwordloader.h"
#include "settings/scramble.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Result = SecretStore::Result;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("pässwört €密 ");
const QString kNone = QStringLiteral("<none>");

// Takes every call to the secret service and never answers, like a service
// that hangs.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

// A settings file that outlives one test program run, for the situations
// that follow each other: in the throwaway home of the wrapper script.
QString lastingIniPath()
{
    const QString folder = QDir::home().filePath(QStringLiteral("Programm"));
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Zevur-Ezaz.ini");
}

QString keyThree(const QString &iniPath)
{
    return IniStore().ReadIniValue(FieldStore::kSection, QStringLiteral("3"), kNone, iniPath);
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // unlocked keyring
    void storeRoundTrip();
    void writingAgainReplacesEntry();
    void entryOfEarlierVersionsIsRead();
    void passwordMovesIntoStore();
    void eachFileKeepsItsPassword();
    void sharedEntryTakenOverOnce();
    void keepPasswordForLaterRuns();
    // locked keyring, no session bus
    void fieldFallsBackToFile();
    // a secret service that never answers
    void silentServiceGivesNoAnswer();
    // every situation without an answer: the password kept above stays
    void emptyFieldWritesNothingOverPassword();
    // a keyring that starts after the program
    void lateKeyringIsUsed();
    // the unlocked keyring again, after all the runs above
    void passwordSurvived();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock{4711.0};
    SilentService m_silentService;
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
    const QString entry = FieldStore::PasswordEntryOf(iniPath());
    KeychainSecretStore store;
    QString password;
    QCOMPARE(store.deletePassword(entry), Result::Ok);
    QCOMPARE(store.readPassword(entry, password), Result::NotFound);

    QCOMPARE(store.writePassword(entry, kPassword), Result::Ok);
    QCOMPARE(store.readPassword(entry, password), Result::Ok);
    QCOMPARE(password, kPassword);
    password.clear();
    QCOMPARE(KeychainSecretStore().readPassword(entry, password), Result::Ok);
    QCOMPARE(password, kPassword);

    QCOMPARE(store.deletePassword(entry), Result::Ok);
    QCOMPARE(store.readPassword(entry, password), Result::NotFound);
    QCOMPARE(store.deletePassword(entry), Result::Ok);
}

// Each write of the same entry must replace the item, or the keyring fills
// with stale copies of the password.
void TestKeychain::writingAgainReplacesEntry()
{
    const QString entry = FieldStore::PasswordEntryOf(iniPath());
    KeychainSecretStore store;
    QCOMPARE(store.writePassword(entry, QStringLiteral("erstes")), Result::Ok);
    QCOMPARE(store.writePassword(entry, kPassword), Result::Ok);
    QString password;
    QCOMPARE(store.readPassword(entry, password), Result::Ok);
    QCOMPARE(password, kPassword);

    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("user"), entry}});
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)).size(), 1);
    QCOMPARE(store.deletePassword(entry), Result::Ok);
}

// Stored by the wrapper as earlier versions stored it (through QtKeychain).
void TestKeychain::entryOfEarlierVersionsIsRead()
{
    QString password;
    QCOMPARE(KeychainSecretStore().readPassword(QStringLiteral("password:/earlier/Zevur-Ezaz.ini"),
                                                password),
             Result::Ok);
    QCOMPARE(password, QStringLiteral("früheres Passwort"));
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
    const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
    QCOMPARE(loaded.text, kPassword);
    QCOMPARE(loaded.statusText, QString());
    QCOMPARE(keyThree(iniPath()), kNone);

    QString inStore;
    QCOMPARE(KeychainSecretStore().readPassword(store.PasswordEntry(), inStore), Result::Ok);
    QCOMPARE(inStore, kPassword);
    QCOMPARE(secrets.deletePassword(store.PasswordEntry()), Result::Ok);
}

// Two copies of the program in two folders, each with its own settings file.
void TestKeychain::eachFileKeepsItsPassword()
{
    const QString otherPath = m_dir->filePath(QStringLiteral("zweite/Zevur-Ezaz.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(otherPath).path()));
    KeychainSecretStore secrets;
    IniStore ini;
    {
        FieldStore first(ini, secrets, m_clock, iniPath());
        FieldStore second(ini, secrets, m_clock, otherPath);
        QVERIFY(!first.SaveField(PasswordField, kPassword).passwordInSettingsFile);
        QVERIFY(!second.SaveField(PasswordField, QStringLiteral("zweites")).passwordInSettingsFile);
    }
    FieldStore first(ini, secrets, m_clock, iniPath());
    FieldStore second(ini, secrets, m_clock, otherPath);
    QCOMPARE(first.LoadField(PasswordField).text, kPassword);
    QCOMPARE(second.LoadField(PasswordField).text, QStringLiteral("zweites"));
    QCOMPARE(keyThree(iniPath()), kNone);
    QCOMPARE(keyThree(otherPath), kNone);

    QVERIFY(first.SaveField(PasswordField, QString()).saved);
    QCOMPARE(second.LoadField(PasswordField).text, QStringLiteral("zweites"));
    QVERIFY(second.SaveField(PasswordField, QString()).saved);
}

// The entry all copies of older versions shared: the first copy to start
// takes it over, and it is gone afterwards.
void TestKeychain::sharedEntryTakenOverOnce()
{
    KeychainSecretStore secrets;
    QCOMPARE(secrets.writePassword(kSharedPasswordEntry, kPassword), Result::Ok);

    IniStore ini;
    FieldStore first(ini, secrets, m_clock, iniPath());
    QCOMPARE(first.LoadField(PasswordField).text, kPassword);
    QString password;
    QCOMPARE(secrets.readPassword(kSharedPasswordEntry, password), Result::NotFound);
    QCOMPARE(secrets.readPassword(first.PasswordEntry(), password), Result::Ok);
    QCOMPARE(password, kPassword);

    FieldStore second(ini, secrets, m_clock, m_dir->filePath(QStringLiteral("z/Zevur-Ezaz.ini")));
    QCOMPARE(second.LoadField(PasswordField).text, QString());
    QCOMPARE(FieldStore(ini, secrets, m_clock, iniPath()).LoadField(PasswordField).text, kPassword);
    QCOMPARE(secrets.deletePassword(first.PasswordEntry()), Result::Ok);
}

void TestKeychain::keepPasswordForLaterRuns()
{
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    QVERIFY(!store.SaveField(PasswordField, kPassword).passwordInSettingsFile);
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

void TestKeychain::fieldFallsBackToFile()
{
    KeychainSecretStore secrets;
    const QString entry = FieldStore::PasswordEntryOf(iniPath());
    QString password;
    QVERIFY(secrets.readPassword(entry, password) != Result::Ok);
    QVERIFY(secrets.writePassword(entry, kPassword) != Result::Ok);

    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = store.SaveField(PasswordField, kPassword);
    QVERIFY(saved.saved);
    QVERIFY(saved.passwordInSettingsFile);
    QCOMPARE(saved.statusText, kPasswordInSettingsFileText);

    IniStore nextRunIni;
    FieldStore nextRun(nextRunIni, secrets, m_clock, iniPath());
    QCOMPARE(nextRun.LoadField(PasswordField).text, kPassword);
}

void TestKeychain::silentServiceGivesNoAnswer()
{
    // The service stays silenced for the rest of this run.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_silentService,
                                      QDBusConnection::SubPath));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    KeychainSecretStore secrets(QStringLiteral("Zevur-Ezaz"), 500ms);
    const QString entry = FieldStore::PasswordEntryOf(iniPath());
    QString password;
    QCOMPARE(secrets.readPassword(entry, password), Result::NoAnswer);
    // Behind the pending call a new one would only wait as long: it is not
    // started at all.
    QCOMPARE(secrets.writePassword(entry, kPassword), Result::NoAnswer);

    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    QVERIFY(store.SaveField(PasswordField, kPassword).passwordInSettingsFile);
    QCOMPARE(store.LoadField(PasswordField).text, kPassword);
}

// The run seen at logon: the field stays empty and the focus passes through
// it. Whatever the store answered (nothing, or "not found" from a locked
// keyring), nothing may replace the stored password.
void TestKeychain::emptyFieldWritesNothingOverPassword()
{
    KeychainSecretStore secrets(QStringLiteral("Zevur-Ezaz"), 500ms);
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    QCOMPARE(store.LoadField(PasswordField).text, QString());
    QVERIFY(store.SaveField(PasswordField, QString()).saved);
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

// The keyring's daemon comes up about ten seconds after the start (the
// wrapper starts it): the loader keeps asking and then fills the field.
void TestKeychain::lateKeyringIsUsed()
{
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    PasswordLoader loader(store, secrets, 500ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QVERIFY(loader.pending());
    QVERIFY(answered.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(waiting.count(), 1, 5000);
    QCOMPARE(waiting.first().first().toString(), kWaitingForKeyringText.toString());

    // Generous: the wait ends with the answer, the bound only stops a hang.
    QVERIFY(answered.wait(60000));
    QCOMPARE(answered.first().first().value<FieldStore::LoadOutcome>().text, kPassword);
    QVERIFY(!loader.pending());
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

void TestKeychain::passwordSurvived()
{
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
    QCOMPARE(loaded.text, kPassword);
    QCOMPARE(loaded.statusText, QString());
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
