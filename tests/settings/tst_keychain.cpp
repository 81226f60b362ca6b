// Runs against the real secret store; with-keyring.sh prepares each
// situation (a private D-Bus session with an unlocked gnome-keyring, the
// same keyring locked, no session bus, a bus without any secret service, a
// service that never answers, a keyring that starts late) and names the test
// functions that belong to it.
#include "support/fixedclock.h"
#include "support/storeanswers.h"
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

QString iniKey(const QString &iniPath, const QString &key)
{
    return IniStore().ReadIniValue(FieldStore::kSection, key, kNone, iniPath);
}

QString keyThree(const QString &iniPath)
{
    return iniKey(iniPath, QStringLiteral("3"));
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
    void entryOfEarlierVersionsIsTakenOver();
    void otherProgramsEntryIsNotRead();
    void passwordMovesIntoStore();
    void eachFileKeepsItsPassword();
    void sharedEntryTakenOverOnce();
    void monitoredPasswordRoundTrip();
    void keepPasswordForLaterRuns();
    // locked keyring, no session bus, no secret service on the bus
    void fieldFallsBackToFile();
    // locked keyring: a run that may not prompt
    void lockedKeyringWithoutPrompt();
    // no secret service on the bus
    void missingServiceAnswersAtOnce();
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
    const QString entry = QStringLiteral("password-id:rundreise");
    KeychainSecretStore store;
    QCOMPARE(RemoveEntry(store, entry).result, Result::Ok);
    QCOMPARE(ReadEntry(store, entry).result, Result::NotFound);

    QCOMPARE(WriteEntry(store, entry, kPassword).result, Result::Ok);
    const StoreAnswer read = ReadEntry(store, entry);
    QCOMPARE(read.result, Result::Ok);
    QCOMPARE(read.text, kPassword);
    KeychainSecretStore other;
    QCOMPARE(ReadEntry(other, entry).text, kPassword);

    QCOMPARE(RemoveEntry(store, entry).result, Result::Ok);
    QCOMPARE(ReadEntry(store, entry).result, Result::NotFound);
    QCOMPARE(RemoveEntry(store, entry).result, Result::Ok);
}

// Each write of the same entry must replace the item, or the keyring fills
// with stale copies of the password.
void TestKeychain::writingAgainReplacesEntry()
{
    const QString entry = QStringLiteral("password-id:zweimal");
    KeychainSecretStore store;
    QCOMPARE(WriteEntry(store, entry, QStringLiteral("erstes")).result, Result::Ok);
    QCOMPARE(WriteEntry(store, entry, kPassword).result, Result::Ok);
    QCOMPARE(ReadEntry(store, entry).text, kPassword);

    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("user"), entry}});
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)).size(), 1);
    QCOMPARE(RemoveEntry(store, entry).result, Result::Ok);
}

// Stored by the wrapper as earlier versions stored it (through QtKeychain,
// named after the file's path): read, and moved into an entry of the file's
// own.
void TestKeychain::entryOfEarlierVersionsIsTakenOver()
{
    const QString earlierIni = QStringLiteral("/earlier/Zevur-Ezaz.ini");
    KeychainSecretStore secrets;
    const StoreAnswer earlier = ReadEntry(secrets, FieldStore::PathEntryOf(earlierIni));
    QCOMPARE(earlier.result, Result::Ok);
    QCOMPARE(earlier.text, QStringLiteral("früheres Passwort"));

    // The same kind of entry for this test's own file.
    QCOMPARE(WriteEntry(secrets, FieldStore::PathEntryOf(iniPath()), kPassword).result, Result::Ok);
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(store).loaded.text, kPassword);
    QTRY_VERIFY(iniKey(iniPath(), FieldStore::kPasswordEntryKey) != kNone);
    QTRY_COMPARE(ReadEntry(secrets, FieldStore::PathEntryOf(iniPath())).result, Result::NotFound);
    QCOMPARE(ReadEntry(secrets, store.PasswordEntry()).text, kPassword);
    QCOMPARE(RemoveEntry(secrets, store.PasswordEntry()).result, Result::Ok);
}

// The wrapper stored, with secret-tool, an item with this entry's name but
// another program's "server": it is not this program's password.
void TestKeychain::otherProgramsEntryIsNotRead()
{
    KeychainSecretStore secrets;
    QCOMPARE(ReadEntry(secrets, QStringLiteral("password-id:fremd")).result, Result::NotFound);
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
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.loaded.text, kPassword);
    QCOMPARE(loaded.loaded.statusText, QString());
    QTRY_COMPARE(keyThree(iniPath()), kNone);

    KeychainSecretStore other;
    QCOMPARE(ReadEntry(other, store.PasswordEntry()).text, kPassword);
    QCOMPARE(RemoveEntry(secrets, store.PasswordEntry()).result, Result::Ok);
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
        QVERIFY(!SavePassword(first, kPassword).passwordInSettingsFile);
        QVERIFY(!SavePassword(second, QStringLiteral("zweites")).passwordInSettingsFile);
    }
    FieldStore first(ini, secrets, m_clock, iniPath());
    FieldStore second(ini, secrets, m_clock, otherPath);
    QCOMPARE(ReadPassword(first).loaded.text, kPassword);
    QCOMPARE(ReadPassword(second).loaded.text, QStringLiteral("zweites"));
    QCOMPARE(keyThree(iniPath()), kNone);
    QCOMPARE(keyThree(otherPath), kNone);

    QVERIFY(SavePassword(first, QString()).saved);
    QCOMPARE(ReadPassword(second).loaded.text, QStringLiteral("zweites"));
    QVERIFY(SavePassword(second, QString()).saved);
}

// The entry all copies of older versions shared: the first copy to start
// takes it over, and it is gone afterwards.
void TestKeychain::sharedEntryTakenOverOnce()
{
    KeychainSecretStore secrets;
    QCOMPARE(WriteEntry(secrets, kSharedPasswordEntry, kPassword).result, Result::Ok);

    IniStore ini;
    FieldStore first(ini, secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(first).loaded.text, kPassword);
    QTRY_COMPARE(ReadEntry(secrets, kSharedPasswordEntry).result, Result::NotFound);
    QCOMPARE(ReadEntry(secrets, first.PasswordEntry()).text, kPassword);

    FieldStore second(ini, secrets, m_clock, m_dir->filePath(QStringLiteral("z/Zevur-Ezaz.ini")));
    QCOMPARE(ReadPassword(second).loaded.text, QString());
    FieldStore again(ini, secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(again).loaded.text, kPassword);
    QCOMPARE(RemoveEntry(secrets, first.PasswordEntry()).result, Result::Ok);
}

// The wrapper watches the bus with dbus-monitor meanwhile: this password
// must not cross it in clear, neither into the keyring nor out of it.
void TestKeychain::monitoredPasswordRoundTrip()
{
    const QString password = qEnvironmentVariable("ZEVUR_MONITORED_PASSWORD");
    QVERIFY(!password.isEmpty());
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    QVERIFY(!SavePassword(store, password).passwordInSettingsFile);
    FieldStore nextRun(ini, secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(nextRun).loaded.text, password);
    QVERIFY(SavePassword(nextRun, QString()).saved);
}

void TestKeychain::keepPasswordForLaterRuns()
{
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    QVERIFY(!SavePassword(store, kPassword).passwordInSettingsFile);
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

void TestKeychain::fieldFallsBackToFile()
{
    KeychainSecretStore secrets;
    const QString entry = QStringLiteral("password-id:verschlossen");
    QVERIFY(ReadEntry(secrets, entry).result != Result::Ok);
    QVERIFY(WriteEntry(secrets, entry, kPassword).result != Result::Ok);

    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = SavePassword(store, kPassword);
    QVERIFY(saved.saved);
    QVERIFY(saved.passwordInSettingsFile);
    QCOMPARE(saved.statusText, kPasswordInSettingsFileText);

    IniStore nextRunIni;
    FieldStore nextRun(nextRunIni, secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(nextRun).loaded.text, kPassword);
}

// The keyring holds the password kept earlier, but is locked, and nobody
// may be asked to unlock it: the answer is "locked", at once.
void TestKeychain::lockedKeyringWithoutPrompt()
{
    KeychainSecretStore secrets(KeychainSecretStore::Prompting::Never);
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    const PasswordAnswer loaded = ReadPassword(store, 5000);
    QCOMPARE(loaded.result, Result::Locked);
    QCOMPARE(loaded.loaded.text, QString());
}

// A bare window manager: a session bus, but nothing on it owns the secret
// service or can start it. Nothing to wait for: the file's copy serves.
void TestKeychain::missingServiceAnswersAtOnce()
{
    KeychainSecretStore secrets;
    QCOMPARE(ReadEntry(secrets, QStringLiteral("password-id:egal")).result, Result::Unavailable);

    IniStore ini;
    {
        FieldStore first(ini, secrets, m_clock, iniPath());
        QVERIFY(SavePassword(first, kPassword).passwordInSettingsFile);
    }
    FieldStore store(ini, secrets, m_clock, iniPath());
    PasswordLoader loader(store, secrets);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QVERIFY(answered.wait(2000));
    QCOMPARE(answered.first().first().value<FieldStore::LoadOutcome>().text, kPassword);
    QVERIFY(!loader.pending());
}

void TestKeychain::silentServiceGivesNoAnswer()
{
    // The service stays silenced for the rest of this run. A connection of
    // its own, so that the calls cross the bus as to a real service.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"));
    QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_silentService,
                                      QDBusConnection::SubPath));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, iniPath());
    std::optional<Result> readAnswer;
    store.ReadPassword([&readAnswer](const FieldStore::LoadOutcome &, Result result) {
        readAnswer = result;
    });
    // Behind the pending read a save would only wait as long: it goes to
    // the file after the store's time.
    const FieldStore::SaveOutcome saved = SavePassword(store, kPassword);
    QVERIFY(saved.passwordInSettingsFile);
    QVERIFY(!readAnswer);
    FieldStore nextRun(ini, secrets, m_clock, iniPath());
    std::optional<FieldStore::LoadOutcome> fromFile;
    nextRun.ReadPassword([&fromFile](const FieldStore::LoadOutcome &loaded, Result) { fromFile = loaded; });
    QTRY_VERIFY(fromFile);
    QCOMPARE(fromFile->text, kPassword);
}

// The run seen at logon: the field stays empty and the focus passes through
// it. Whatever the store answered (nothing, or "locked"), nothing may
// replace the stored password.
void TestKeychain::emptyFieldWritesNothingOverPassword()
{
    KeychainSecretStore secrets;
    IniStore ini;
    FieldStore store(ini, secrets, m_clock, lastingIniPath());
    std::optional<FieldStore::LoadOutcome> loaded;
    store.ReadPassword([&loaded](const FieldStore::LoadOutcome &outcome, Result) { loaded = outcome; });
    // Locked, or no answer at all: either way the field stays empty.
    if (!QTest::qWaitFor([&loaded] { return loaded.has_value(); }, 1000))
        loaded = FieldStore::LoadOutcome{};
    QCOMPARE(loaded.value_or(FieldStore::LoadOutcome{}).text, QString());
    QVERIFY(SavePassword(store, QString()).saved);
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

// The keyring's daemon comes up about ten seconds after the start (the
// wrapper starts it through the bus's activation, as a desktop does): the
// loader waits for it and then fills the field.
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
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.loaded.text, kPassword);
    QCOMPARE(loaded.loaded.statusText, QString());
    QCOMPARE(keyThree(lastingIniPath()), kNone);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
