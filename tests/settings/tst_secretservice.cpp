// The Secret Service client against a service of the tests' own that
// misbehaves on purpose. Runs on a private session bus (with-session-bus.sh)
// where nothing else owns the service.
#include "support/fakesecretservice.h"
#include "support/fixedclock.h"
#include "support/storeanswers.h"
#include "check/checkoptions.h"
#include "check/headlesscheck.h"
#include "history/traffichistory.h"
#include "settings/appsettings.h"
#include "settings/fieldstore.h"
#include "settings/keychainsecretstore.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Result = SecretStore::Result;
using Unlocking = FakeSecretService::Unlocking;
using Prompting = KeychainSecretStore::Prompting;

namespace {

// Entry name used as the user attribute of every item in these tests; headlessCheckNeverPrompts
// writes only the part after its 12-character "password-id:" prefix into the INI.
const QString kEntry = QStringLiteral("password-id:0d7c1c2a-9a53-4f52-9e4a-1f0c3c7f5b21");
// Mixes ASCII with ß and €, so a wrong text encoding on either side of the bus would change the
// bytes compared.
const QString kPassword = QStringLiteral("Geheim-ß-€-7731");

// Builds the attribute map that the store searches and writes by: user is the entry, server the
// program name. sessionIsEncrypted checks that a written item carries exactly these values.
QMap<QString, QString> attributesOf(const QString &entry, const QString &program = QStringLiteral("Zevur-Ezaz"))
{
    return {{QStringLiteral("user"), entry}, {QStringLiteral("server"), program}};
}

} // namespace

class TestSecretService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noServiceIsUnavailable();
    void lockedItem_data();
    void lockedItem();
    void abandonedPromptIsDismissed();
    void unusableSecret_data();
    void unusableSecret();
    void sessionIsEncrypted();
    void plainOnlyWhereRefused();
    void otherProgramsItemIsNotRead();
    void headlessCheckNeverPrompts();

private:
    // Recreated in init and destroyed in cleanup, so call counts, item state and the service name
    // never carry over from one test to the next.
    std::unique_ptr<FakeSecretService> m_service;
};

void TestSecretService::initTestCase()
{
    // Without the marker variable the session bus may be the user's own, where a real keyring
    // could own the service name, so the whole case is skipped.
    if (qEnvironmentVariableIsEmpty("ZEVUR_PRIVATE_BUS"))
        QSKIP("needs the private session bus of tests/settings/with-session-bus.sh");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestSecretService::init()
{
    m_service = std::make_unique<FakeSecretService>();
}

void TestSecretService::cleanup()
{
    // The destructor unregisters the object tree and the service name and closes the fake's
    // connection, which frees the name for the next test's start().
    m_service.reset();
    Settle();
}

// Nothing owns the service and nothing can start it: unavailable at once,
// not "no answer yet" for the whole run.
void TestSecretService::noServiceIsUnavailable()
{
    // init created the fake but never called start(), so the name has no owner on the private bus.
    KeychainSecretStore store;
    QCOMPARE(ReadEntry(store, kEntry).result, Result::Unavailable);
    QCOMPARE(WriteEntry(store, kEntry, kPassword).result, Result::Unavailable);
}

void TestSecretService::lockedItem_data()
{
    QTest::addColumn<Unlocking>("unlocking");
    QTest::addColumn<Prompting>("prompting");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("dismissals");

    // prompts and dismissals are the expected Prompt and Dismiss counts. Every row starts locked,
    // because setItem locks the item for any Unlocking other than NotNeeded, so Unlock is always
    // called once.
    QTest::newRow("unlocked without a prompt")
        << Unlocking::WithoutPrompt << Prompting::Allowed << Result::Ok << 0 << 0;
    QTest::newRow("unlocked by the prompt")
        << Unlocking::PromptUnlocks << Prompting::Allowed << Result::Ok << 1 << 0;
    QTest::newRow("Unlock unlocks nothing")
        << Unlocking::StaysLocked << Prompting::Allowed << Result::Locked << 0 << 0;
    QTest::newRow("the prompt unlocks nothing")
        << Unlocking::PromptFails << Prompting::Allowed << Result::Locked << 1 << 0;
    // With prompting forbidden, the store gets the prompt path from Unlock but dismisses it
    // instead of calling Prompt, so the item stays locked.
    QTest::newRow("no prompt allowed")
        << Unlocking::PromptUnlocks << Prompting::Never << Result::Locked << 0 << 1;
}

// One unlock round per read, whatever the service answers: a service that
// keeps the item locked gets one SearchItems and one Unlock, not a loop.
void TestSecretService::lockedItem()
{
    QFETCH(Unlocking, unlocking);
    QFETCH(Prompting, prompting);
    QFETCH(Result, result);
    QFETCH(int, prompts);
    QFETCH(int, dismissals);
    // Must be set before setItem, which derives the item's locked state from unlocking.
    m_service->unlocking = unlocking;
    m_service->setItem(attributesOf(kEntry), kPassword.toUtf8());
    QVERIFY(m_service->start());

    KeychainSecretStore store(prompting);
    const StoreAnswer answer = ReadEntry(store, kEntry);
    QCOMPARE(answer.result, result);
    // A failed read returns empty text, never part of the password.
    QCOMPARE(answer.text, result == Result::Ok ? kPassword : QString());
    Settle();
    // Exactly one search and one unlock per read, even for StaysLocked and PromptFails, where a
    // retrying client would keep calling.
    QCOMPARE(m_service->calls.value(QStringLiteral("SearchItems")), 1);
    QCOMPARE(m_service->calls.value(QStringLiteral("Unlock")), 1);
    QCOMPARE(m_service->calls.value(QStringLiteral("Prompt")), prompts);
    QCOMPARE(m_service->calls.value(QStringLiteral("Dismiss")), dismissals);
}

// The program ends while the unlock prompt is still open: it goes from the
// screen instead of staying there for nobody.
void TestSecretService::abandonedPromptIsDismissed()
{
    // The fake ignores Prompt in this mode, so only a Dismiss can close the prompt.
    m_service->unlocking = Unlocking::PromptHangs;
    m_service->setItem(attributesOf(kEntry), kPassword.toUtf8());
    QVERIFY(m_service->start());
    // Outlives the store, so a callback bound to it could still be delivered after the store is
    // gone; answered shows that none is.
    QObject context;
    bool answered = false;
    {
        KeychainSecretStore store;
        store.read(kEntry, &context, [&answered](Result, const QString &) { answered = true; });
        // Waits inside the scope until the prompt is shown, so the store is destroyed while the
        // prompt is open.
        QTRY_COMPARE(m_service->calls.value(QStringLiteral("Prompt")), 1);
    }
    // Destroying the store must lead to exactly one Dismiss.
    QTRY_COMPARE(m_service->calls.value(QStringLiteral("Dismiss")), 1);
    Settle();
    QVERIFY(!answered);
}

void TestSecretService::unusableSecret_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("problem"); // empty: a usable password

    // An empty problem means a usable password; otherwise it is the exact text the store reports
    // with Unusable.
    QTest::newRow("text/plain") << kPassword.toUtf8() << "text/plain" << "";
    QTest::newRow("with its charset") << kPassword.toUtf8() << "text/plain; charset=utf8" << "";
    // 4096 bytes is the largest accepted length; one more byte is rejected, and so is a far larger
    // secret.
    QTest::newRow("4096 bytes") << QByteArray(4096, 'p') << "text/plain" << "";
    QTest::newRow("4097 bytes") << QByteArray(4097, 'p') << "text/plain"
                                << "ist länger als 4096 Bytes";
    QTest::newRow("8 MB") << QByteArray(8'000'000, 'p') << "text/plain"
                          << "ist länger als 4096 Bytes";
    // The length is given because a QByteArray built from a char pointer alone would stop at the
    // NUL.
    QTest::newRow("NUL") << QByteArray("gehe\0im", 7) << "text/plain" << "enthält ein Nullzeichen";
    QTest::newRow("CR LF") << QByteArray("geheim\r\nHost: x") << "text/plain"
                           << "enthält einen Zeilenumbruch";
    // A lone 0xE4 byte followed by ASCII is not a valid UTF-8 sequence.
    QTest::newRow("not UTF-8") << QByteArray("geh\xe4im") << "text/plain"
                               << "ist kein gültiges UTF-8";
    // Both rows carry valid text bytes, so the rejection comes from the content type alone.
    QTest::newRow("another content type") << QByteArray("geheim") << "application/octet-stream"
                                          << "ist kein Text";
    QTest::newRow("another charset") << QByteArray("geheim") << "text/plain; charset=latin1"
                                     << "ist kein Text";
}

// A secret that is no password is not sent as one: too long, with a line
// break or NUL, not UTF-8, not text.
void TestSecretService::unusableSecret()
{
    QFETCH(QByteArray, secret);
    QFETCH(QString, contentType);
    QFETCH(QString, problem);
    // unlocking stays NotNeeded, so the item is unlocked and GetSecret answers at once.
    m_service->setItem(attributesOf(kEntry), secret, contentType);
    QVERIFY(m_service->start());

    KeychainSecretStore store;
    const StoreAnswer answer = ReadEntry(store, kEntry);
    if (problem.isEmpty()) {
        QCOMPARE(answer.result, Result::Ok);
        QCOMPARE(answer.text.toUtf8(), secret);
    } else {
        QCOMPARE(answer.result, Result::Unusable);
        QCOMPARE(answer.text, problem);
    }
}

// What crosses the bus is encrypted both ways, and decrypts to the password.
void TestSecretService::sessionIsEncrypted()
{
    // No setItem here: the item exists only after the store's CreateItem.
    QVERIFY(m_service->start());
    KeychainSecretStore store;
    QCOMPARE(WriteEntry(store, kEntry, kPassword).result, Result::Ok);
    QVERIFY(m_service->lastSessionEncrypted);
    QCOMPARE(m_service->itemSecret(), kPassword.toUtf8());
    // lastSentValue is the raw CreateItem value, so the password's bytes must not appear in it.
    QVERIFY(!m_service->lastSentValue.contains(kPassword.toUtf8()));
    // A whole number of 16-byte blocks, as a padded block cipher produces.
    QCOMPARE(m_service->lastSentValue.size() % 16, 0);
    QCOMPARE(m_service->itemAttributes().value(QStringLiteral("user")), kEntry);
    QCOMPARE(m_service->itemAttributes().value(QStringLiteral("server")), QStringLiteral("Zevur-Ezaz"));

    const StoreAnswer read = ReadEntry(store, kEntry);
    QCOMPARE(read.result, Result::Ok);
    QCOMPARE(read.text, kPassword);
    // The read opens a session of its own, which must again be encrypted.
    QVERIFY(m_service->lastSessionEncrypted);
}

void TestSecretService::plainOnlyWhereRefused()
{
    // openSession then answers NotSupported to every algorithm except plain.
    m_service->refusesEncryption = true;
    QVERIFY(m_service->start());
    KeychainSecretStore store;
    QCOMPARE(WriteEntry(store, kEntry, kPassword).result, Result::Ok);
    QVERIFY(!m_service->lastSessionEncrypted);
    QCOMPARE(ReadEntry(store, kEntry).text, kPassword);
    // handleMessage counts every call, refused ones too, so this total includes the refused
    // encrypted attempts as well as the plain sessions of the write and the read.
    QCOMPARE(m_service->calls.value(QStringLiteral("OpenSession")), 4);
}

// Same entry name, another program's item: not this program's password.
void TestSecretService::otherProgramsItemIsNotRead()
{
    // searchItems requires every wanted attribute to match, so the differing server value hides
    // the item.
    m_service->setItem(attributesOf(kEntry, QStringLiteral("AnderesProgramm")), "fremd");
    QVERIFY(m_service->start());
    KeychainSecretStore store;
    QCOMPARE(ReadEntry(store, kEntry).result, Result::NotFound);
}

// A check from cron or a monitoring system with the keyring locked: no
// prompt ever appears, and the run says why it has no password.
void TestSecretService::headlessCheckNeverPrompts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("Zevur-Ezaz.ini"));
    {
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // An INI with CRLF line endings that names the entry by its part after the prefix.
        ini.write("[common]\r\nPasswordEntry=" + kEntry.mid(12).toLatin1() + "\r\n");
    }
    // A prompt would unlock the item here, so a Locked result can only come from the store never
    // prompting.
    m_service->unlocking = Unlocking::PromptUnlocks;
    m_service->setItem(attributesOf(kEntry), kPassword.toUtf8());
    QVERIFY(m_service->start());

    // Points QStandardPaths at Qt's test locations rather than the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    KeychainSecretStore secrets(Prompting::Never);
    FixedClock clock(1234.5);
    AppSettings settings;
    QBuffer in;
    QBuffer out;
    QBuffer err;
    // in is open but empty, so the check gets no input.
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    TrafficHistory history(dir.filePath(QStringLiteral("history.sqlite")));
    HeadlessCheck check(secrets, clock, iniPath, settings, in, out, err, history);
    CheckOptions options;
    options.domain = QStringLiteral("127.0.0.1:9");
    options.login = QStringLiteral("nutzer");
    options.limit = QStringLiteral("1000");
    // 3 is the exit code that goes with the UNKNOWN status on the first output line, as monitoring
    // plugins use it.
    QCOMPARE(check.run(options), 3);
    QCOMPARE(out.data().left(out.data().indexOf('\n')),
             QByteArray("TRAFFIC UNKNOWN - Schlüsselbund gesperrt"));
    // The locked item ends with the store dismissing the prompt path that Unlock returned, without
    // ever calling Prompt.
    QTRY_COMPARE(m_service->calls.value(QStringLiteral("Dismiss")), 1);
    QCOMPARE(m_service->calls.value(QStringLiteral("Prompt")), 0);
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"
