#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "settings/fieldstore.h"
#include "settings/passwordloader.h"
#include "settings/paths.h"
#include "settings/scramble.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

const QString kCommon = QStringLiteral("common");
using Result = SecretStore::Result;
using namespace std::chrono_literals;

const QStringList kFields = {QStringLiteral("www.example.com"), QStringLiteral("1500"),
                             QStringLiteral("müller"), QStringLiteral("pässwört €密")};

} // namespace

class TestFieldStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void emptyStart();
    void roundTrip_data();
    void roundTrip();
    void fallbackNoticeOncePerRun();
    void oldPasswordMovesIntoStore();
    void staleKeyGoesOnSave();
    void emptyPasswordClearsStore();
    void unavailableStoreReadsKeyFromFile_data();
    void unavailableStoreReadsKeyFromFile();
    // a store that has not answered
    void unansweredReadKeepsStoredPassword_data();
    void unansweredReadKeepsStoredPassword();
    void keyStaysUntilStoreHoldsIt_data();
    void keyStaysUntilStoreHoldsIt();
    // one entry per settings file
    void eachFileKeepsItsPassword();
    void entryNamesTheFile();
    void sharedEntryTakenOverOnce_data();
    void sharedEntryTakenOverOnce();
    // the window's loader
    void loaderTakesLateAnswer_data();
    void loaderTakesLateAnswer();
    void loaderAsksUntilStoreAnswers();
    void loaderGivesFileCopyAtOnce();
    void emptyFieldWhileWaitingWritesNothing();
    void failedWrite_data();
    void failedWrite();
    void readOnlyProgramFolder();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }
    QString entry() const { return FieldStore::PasswordEntryOf(iniPath()); }
    QByteArray iniContent() const;
    QString storedKey(int index);
    void writeOldPassword(const QString &password);

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    FixedClock m_clock{1234.5};
};

void TestFieldStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_secrets = MemorySecretStore();
}

QByteArray TestFieldStore::iniContent() const
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TestFieldStore::storedKey(int index)
{
    return IniStore().ReadIniValue(kCommon, QString::number(index), QStringLiteral("<none>"),
                                   iniPath());
}

// As an earlier version left it: the password scrambled in key "3", beside
// another field and another section.
void TestFieldStore::writeOldPassword(const QString &password)
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[common]\r\n0=" + ScrambleField(kFields[0], true, m_clock).toLatin1() + "\r\n3="
               + ScrambleField(password, true, m_clock).toLatin1() + "\r\n[Fremd]\r\nx=1\r\n");
}

void TestFieldStore::emptyStart()
{
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    for (int index = 0; index < 4; ++index) {
        const FieldStore::LoadOutcome loaded = store.LoadField(index);
        QCOMPARE(loaded.text, QString());
        QCOMPARE(loaded.statusText, QString());
    }
    QVERIFY(!QFile::exists(iniPath()));
}

void TestFieldStore::roundTrip_data()
{
    QTest::addColumn<bool>("storeAvailable");
    QTest::newRow("secret store answers") << true;
    QTest::newRow("no secret store") << false;
}

void TestFieldStore::roundTrip()
{
    QFETCH(bool, storeAvailable);
    m_secrets.available = storeAvailable;
    {
        IniStore ini;
        FieldStore store(ini, m_secrets, m_clock, iniPath());
        for (int index = 0; index < 4; ++index) {
            const FieldStore::SaveOutcome saved = store.SaveField(index, kFields[index]);
            QVERIFY(saved.saved);
            QCOMPARE(saved.passwordInSettingsFile, index == 3 && !storeAvailable);
        }
    }
    const QRegularExpression scrambled(QStringLiteral("^[0-9A-F]{8,}$"));
    for (int index = 0; index < 3; ++index)
        QVERIFY2(scrambled.match(storedKey(index)).hasMatch(), qPrintable(storedKey(index)));
    if (storeAvailable) {
        QCOMPARE(storedKey(3), QStringLiteral("<none>"));
        QCOMPARE(m_secrets.passwordOf(entry()), kFields[3]);
    } else {
        QVERIFY(scrambled.match(storedKey(3)).hasMatch());
        QVERIFY(m_secrets.entries.isEmpty());
    }

    // The next run: new objects, the same file and secret store.
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    for (int index = 0; index < 4; ++index)
        QCOMPARE(store.LoadField(index).text, kFields[index]);
}

void TestFieldStore::fallbackNoticeOncePerRun()
{
    m_secrets.available = false;
    IniStore ini;
    FieldStore firstRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(firstRun.LoadField(PasswordField).statusText, QString()); // nothing is kept anywhere yet
    QCOMPARE(firstRun.SaveField(PasswordField, QStringLiteral("a")).statusText, kPasswordInSettingsFileText);
    QCOMPARE(firstRun.SaveField(PasswordField, QStringLiteral("b")).statusText, QString());

    FieldStore secondRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(secondRun.LoadField(PasswordField).statusText, kPasswordInSettingsFileText);
    QCOMPARE(secondRun.SaveField(PasswordField, QStringLiteral("c")).statusText, QString());
}

void TestFieldStore::oldPasswordMovesIntoStore()
{
    writeOldPassword(QStringLiteral("altes Passwort"));
    m_secrets.entries[entry()] = QStringLiteral("noch älter");
    const QByteArray before = iniContent();

    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
    QCOMPARE(loaded.text, QStringLiteral("altes Passwort"));
    QCOMPARE(loaded.statusText, QString());
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("altes Passwort"));
    QByteArray expected = before;
    expected.remove(expected.indexOf("3="), expected.indexOf("[Fremd]") - expected.indexOf("3="));
    QCOMPARE(iniContent(), expected);
    QCOMPARE(store.LoadField(DomainField).text, kFields[0]);
}

void TestFieldStore::staleKeyGoesOnSave()
{
    writeOldPassword(QStringLiteral("alt"));
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = store.SaveField(PasswordField, QStringLiteral("neu"));
    QVERIFY(saved.saved);
    QVERIFY(!saved.passwordInSettingsFile);
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("neu"));
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(store.LoadField(PasswordField).text, QStringLiteral("neu"));
}

// Clearing a password that was loaded is the user's wish.
void TestFieldStore::emptyPasswordClearsStore()
{
    m_secrets.entries[entry()] = QStringLiteral("geheim");
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(store.LoadField(PasswordField).text, QStringLiteral("geheim"));
    QVERIFY(store.SaveField(PasswordField, QString()).saved);
    QVERIFY(m_secrets.entries.isEmpty());
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(store.LoadField(PasswordField).text, QString());
}

void TestFieldStore::unavailableStoreReadsKeyFromFile_data()
{
    QTest::addColumn<bool>("forGood");
    QTest::newRow("no answer yet") << false;
    QTest::newRow("unavailable for good") << true;
}

void TestFieldStore::unavailableStoreReadsKeyFromFile()
{
    QFETCH(bool, forGood);
    writeOldPassword(QStringLiteral("aus der Datei"));
    m_secrets.entries[entry()] = QStringLiteral("älter");
    m_secrets.available = !forGood;
    m_secrets.answering = false;
    const QByteArray before = iniContent();
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
    QCOMPARE(loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.statusText, kPasswordInSettingsFileText);
    QVERIFY(store.PasswordKnown());
    QCOMPARE(iniContent(), before);
}

void TestFieldStore::unansweredReadKeepsStoredPassword_data()
{
    QTest::addColumn<bool>("forGood");
    QTest::newRow("keyring not up yet") << false;
    QTest::newRow("no session bus") << true;
}

// The run seen at logon: the store does not answer, the field stays empty,
// the focus passes through it, the program ends. Nothing may replace the
// stored password, neither then nor at the next start.
void TestFieldStore::unansweredReadKeepsStoredPassword()
{
    QFETCH(bool, forGood);
    m_secrets.entries[entry()] = kFields[3];
    m_secrets.available = !forGood;
    m_secrets.answering = false;
    {
        IniStore ini;
        FieldStore store(ini, m_secrets, m_clock, iniPath());
        const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
        QCOMPARE(loaded.text, QString());
        QCOMPARE(loaded.statusText, QString());
        QVERIFY(!store.PasswordKnown());
        const FieldStore::SaveOutcome saved = store.SaveField(PasswordField, QString());
        QVERIFY(saved.saved);
        QVERIFY(!saved.passwordInSettingsFile);
        QCOMPARE(saved.statusText, QString());
    }
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));

    m_secrets.available = true;
    m_secrets.answering = true;
    IniStore ini;
    FieldStore nextRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(nextRun.LoadField(PasswordField).text, kFields[3]);
    QCOMPARE(m_secrets.passwordOf(entry()), kFields[3]);
}

void TestFieldStore::keyStaysUntilStoreHoldsIt_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addColumn<bool>("forgetsWrites");
    QTest::newRow("store does not answer") << false << false;
    QTest::newRow("store loses the write") << true << true;
}

void TestFieldStore::keyStaysUntilStoreHoldsIt()
{
    QFETCH(bool, answering);
    QFETCH(bool, forgetsWrites);
    writeOldPassword(QStringLiteral("aus der Datei"));
    const QByteArray before = iniContent();
    m_secrets.answering = answering;
    m_secrets.forgetsWrites = forgetsWrites;

    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(PasswordField);
    QCOMPARE(loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.statusText, kPasswordInSettingsFileText);
    QCOMPARE(iniContent(), before);

    // The store recovers: the copy moves at the next answer.
    m_secrets.answering = true;
    m_secrets.forgetsWrites = false;
    QCOMPARE(store.LoadField(PasswordField).text, QStringLiteral("aus der Datei"));
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("aus der Datei"));
}

// Two copies of the program in two folders for two sites.
void TestFieldStore::eachFileKeepsItsPassword()
{
    const QString otherPath = m_dir->filePath(QStringLiteral("zweite/Zevur-Ezaz.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(otherPath).path()));
    IniStore ini;
    {
        FieldStore first(ini, m_secrets, m_clock, iniPath());
        FieldStore second(ini, m_secrets, m_clock, otherPath);
        QVERIFY(first.SaveField(PasswordField, QStringLiteral("erstes")).saved);
        QVERIFY(second.SaveField(PasswordField, QStringLiteral("zweites")).saved);
    }
    QCOMPARE(m_secrets.entries.size(), 2);
    FieldStore first(ini, m_secrets, m_clock, iniPath());
    FieldStore second(ini, m_secrets, m_clock, otherPath);
    QCOMPARE(first.LoadField(PasswordField).text, QStringLiteral("erstes"));
    QCOMPARE(second.LoadField(PasswordField).text, QStringLiteral("zweites"));
    QVERIFY(first.SaveField(PasswordField, QString()).saved);
    QCOMPARE(second.LoadField(PasswordField).text, QStringLiteral("zweites"));
}

// A relative path and a path through a link to the folder are the same
// file and name the same entry.
void TestFieldStore::entryNamesTheFile()
{
    const QString folder = m_dir->filePath(QStringLiteral("Programm"));
    QVERIFY(QDir().mkpath(folder));
    const QString link = m_dir->filePath(QStringLiteral("Verweis"));
    QVERIFY(QFile::link(folder, link));
    const QString file = folder + QStringLiteral("/Zevur-Ezaz.ini");
    const QString entry = FieldStore::PasswordEntryOf(file);

    QVERIFY(entry.contains(file));
    QCOMPARE(FieldStore::PasswordEntryOf(link + QStringLiteral("/Zevur-Ezaz.ini")), entry);
    QCOMPARE(FieldStore::PasswordEntryOf(QDir::current().relativeFilePath(file)), entry);
    QVERIFY(FieldStore::PasswordEntryOf(m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini"))) != entry);
    QVERIFY(entry != kSharedPasswordEntry);
}

void TestFieldStore::sharedEntryTakenOverOnce_data()
{
    QTest::addColumn<bool>("forgetsWrites");
    QTest::newRow("store keeps the copy") << false;
    QTest::newRow("store loses the copy") << true;
}

// The entry of older versions, shared by all copies: the first copy to
// start takes it over; it goes only once the new entry holds it.
void TestFieldStore::sharedEntryTakenOverOnce()
{
    QFETCH(bool, forgetsWrites);
    m_secrets.entries[kSharedPasswordEntry] = QStringLiteral("gemeinsam");
    m_secrets.forgetsWrites = forgetsWrites;
    IniStore ini;
    FieldStore first(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(first.LoadField(PasswordField).text, QStringLiteral("gemeinsam"));
    QCOMPARE(m_secrets.passwordOf(entry()),
             forgetsWrites ? std::nullopt : std::optional(QStringLiteral("gemeinsam")));
    QCOMPARE(m_secrets.entries.contains(kSharedPasswordEntry), forgetsWrites);
    if (forgetsWrites)
        return;

    const QString otherPath = m_dir->filePath(QStringLiteral("zweite/Zevur-Ezaz.ini"));
    FieldStore second(ini, m_secrets, m_clock, otherPath);
    QCOMPARE(second.LoadField(PasswordField).text, QString());
    QCOMPARE(first.LoadField(PasswordField).text, QStringLiteral("gemeinsam"));
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
}

void TestFieldStore::loaderTakesLateAnswer_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("password") << true << std::optional(kFields[3]) << kFields[3];
    QTest::newRow("none stored") << true << std::optional<QString>() << QString();
    QTest::newRow("unavailable for good") << false << std::optional(kFields[3]) << QString();
}

void TestFieldStore::loaderTakesLateAnswer()
{
    QFETCH(bool, available);
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, expected);
    if (stored)
        m_secrets.entries[entry()] = *stored;
    m_secrets.holdReads = true;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QVERIFY(loader.pending());
    QCOMPARE(answered.count(), 0);

    m_secrets.available = available;
    m_secrets.answerHeldReads();
    QCOMPARE(answered.count(), 1);
    const auto loaded = answered.first().first().value<FieldStore::LoadOutcome>();
    QCOMPARE(loaded.text, expected);
    QCOMPARE(loaded.statusText, QString());
    QVERIFY(!loader.pending());
    QCOMPARE(m_secrets.heldReads(), 0);
}

// A keyring whose daemon starts after the program: asked again until it
// answers, the status line saying meanwhile that the program waits.
void TestFieldStore::loaderAsksUntilStoreAnswers()
{
    m_secrets.entries[entry()] = kFields[3];
    m_secrets.answering = false;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 1ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QCOMPARE(waiting.count(), 1);
    QCOMPARE(waiting.first().first().toString(), QStringLiteral("Warte auf den Schlüsselbund ..."));
    QTRY_VERIFY(m_secrets.readsAsked >= 3);
    QVERIFY(loader.pending());
    QCOMPARE(answered.count(), 0);
    QVERIFY(store.SaveField(PasswordField, QString()).saved);

    m_secrets.answering = true;
    QVERIFY(answered.wait());
    QCOMPARE(answered.first().first().value<FieldStore::LoadOutcome>().text, kFields[3]);
    QCOMPARE(waiting.count(), 1);
    QVERIFY(!loader.pending());
}

// A copy in the file is the newest password: the field needs no store for
// it, and it moves into the store once the store answers.
void TestFieldStore::loaderGivesFileCopyAtOnce()
{
    writeOldPassword(QStringLiteral("aus der Datei"));
    m_secrets.answering = false;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 1ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QCOMPARE(answered.count(), 1);
    const auto loaded = answered.first().first().value<FieldStore::LoadOutcome>();
    QCOMPARE(loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.statusText, kPasswordInSettingsFileText);
    QVERIFY(!loader.pending());

    m_secrets.answering = true;
    QTRY_COMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("aus der Datei"));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(waiting.count(), 0);
}

// Typing while the store is silent: an empty field touches nothing, a typed
// password is the newest and wins over the late answer.
void TestFieldStore::emptyFieldWhileWaitingWritesNothing()
{
    m_secrets.entries[entry()] = QStringLiteral("im Schlüsselbund");
    m_secrets.holdReads = true;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets);
    loader.start();
    QVERIFY(store.SaveField(PasswordField, QString()).saved);
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("im Schlüsselbund"));
    QVERIFY(loader.pending());

    QVERIFY(store.SaveField(PasswordField, QStringLiteral("getippt")).saved);
    QVERIFY(!loader.pending());
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("getippt"));
    m_secrets.answerHeldReads();
    QCOMPARE(m_secrets.passwordOf(entry()), QStringLiteral("getippt"));
}

void TestFieldStore::failedWrite_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("storeAvailable");
    QTest::newRow("domain") << 0 << true;
    QTest::newRow("limit") << 1 << true;
    QTest::newRow("password without secret store") << 3 << false;
}

void TestFieldStore::failedWrite()
{
    QFETCH(int, index);
    QFETCH(bool, storeAvailable);
    m_secrets.available = storeAvailable;
    // Beneath a regular file nothing can be written, whoever runs the test.
    QFile blocker(m_dir->filePath(QStringLiteral("Programme")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = blocker.fileName() + QStringLiteral("/Zevur-Ezaz.ini");

    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, unwritable);
    const FieldStore::SaveOutcome saved = store.SaveField(index, QStringLiteral("Wert"));
    QVERIFY(!saved.saved);
    QCOMPARE(saved.failedFile, QDir::toNativeSeparators(unwritable));
    QCOMPARE(saved.statusText, QStringLiteral("Einstellungen konnten nicht gespeichert werden: ")
                                   + QDir::toNativeSeparators(unwritable));
}

void TestFieldStore::readOnlyProgramFolder()
{
    QString programDir = m_dir->filePath(QStringLiteral("Programme/"));
    QVERIFY(QDir().mkpath(programDir));
    // Permissions do not hold back root; the proc file system does.
    if (geteuid() == 0)
        programDir = QStringLiteral("/proc/self/");
    else
        QVERIFY(QFile::setPermissions(programDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString userDir = m_dir->filePath(QStringLiteral("home/.config/Zezovi-Vozaz/"));

    const QString path = ResolveIniPath(programDir, userDir);
    QCOMPARE(path, userDir + kIniFileName);
    {
        IniStore ini;
        FieldStore store(ini, m_secrets, m_clock, path);
        QVERIFY(store.SaveField(DomainField, kFields[0]).saved);
    }
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, ResolveIniPath(programDir, userDir));
    QCOMPARE(store.LoadField(DomainField).text, kFields[0]);
}

QTEST_GUILESS_MAIN(TestFieldStore)
#include "tst_fieldstore.moc"
