#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "support/storeanswers.h"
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
#include <QUuid>
#include <unistd.h>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kNone = QStringLiteral("<none>");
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
    void unansweredStoreReadsKeyFromFile_data();
    void unansweredStoreReadsKeyFromFile();
    void unusableSecretIsNoPassword();
    // a store that has not answered
    void unansweredReadKeepsStoredPassword_data();
    void unansweredReadKeepsStoredPassword();
    void keyStaysUntilStoreHoldsIt_data();
    void keyStaysUntilStoreHoldsIt();
    void saveBehindPendingCallKeepsNewerCopy();
    void unansweredSaveGoesToFile_data();
    void unansweredSaveGoesToFile();
    // one entry per settings file, named by an id in it
    void eachFileKeepsItsPassword();
    void entryTravelsWithFile();
    void missingEntryIsSaid();
    void pathEntryNamesTheFile();
    void earlierEntryTakenOverOnce_data();
    void earlierEntryTakenOverOnce();
    // the window's loader
    void loaderTakesLateAnswer_data();
    void loaderTakesLateAnswer();
    void loaderAsksUntilStoreAnswers();
    void loaderBacksOffFromLockedStore();
    void loaderMovesFileCopyOnceStoreAnswers();
    void loaderWaitsForMissingServiceWithoutPolling();
    void emptyFieldWhileWaitingWritesNothing();
    void failedWrite_data();
    void failedWrite();
    void readOnlyProgramFolder();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }
    QString pathEntry() const { return FieldStore::PathEntryOf(iniPath()); }
    QByteArray iniContent() const;
    QString storedKey(const QString &key, const QString &file = {});
    QString storedKey(int index) { return storedKey(QString::number(index)); }
    QString idEntry(const QString &file = {});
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

QString TestFieldStore::storedKey(const QString &key, const QString &file)
{
    return IniStore().ReadIniValue(kCommon, key, kNone, file.isEmpty() ? iniPath() : file);
}

// The entry the file names, as the store knows it.
QString TestFieldStore::idEntry(const QString &file)
{
    const QString id = storedKey(FieldStore::kPasswordEntryKey, file);
    return id == kNone ? QString() : QStringLiteral("password-id:") + id;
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
    for (int index = 0; index < PasswordField; ++index)
        QCOMPARE(store.LoadField(index).text, QString());
    const PasswordAnswer password = ReadPassword(store);
    QCOMPARE(password.loaded.text, QString());
    QCOMPARE(password.loaded.statusText, QString());
    QCOMPARE(password.result, Result::NotFound);
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(m_secrets.entries.isEmpty());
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
        for (int index = 0; index < PasswordField; ++index)
            QVERIFY(store.SaveField(index, kFields[index]).saved);
        const FieldStore::SaveOutcome saved = SavePassword(store, kFields[3]);
        QVERIFY(saved.saved);
        QCOMPARE(saved.passwordInSettingsFile, !storeAvailable);
    }
    const QRegularExpression scrambled(QStringLiteral("^[0-9A-F]{8,}$"));
    for (int index = 0; index < PasswordField; ++index)
        QVERIFY2(scrambled.match(storedKey(index)).hasMatch(), qPrintable(storedKey(index)));
    if (storeAvailable) {
        QCOMPARE(storedKey(3), kNone);
        QVERIFY(QUuid(storedKey(FieldStore::kPasswordEntryKey)).isNull() == false);
        QCOMPARE(m_secrets.passwordOf(idEntry()), kFields[3]);
        QCOMPARE(m_secrets.entries.size(), 1);
    } else {
        QVERIFY(scrambled.match(storedKey(3)).hasMatch());
        QCOMPARE(storedKey(FieldStore::kPasswordEntryKey), kNone);
        QVERIFY(m_secrets.entries.isEmpty());
    }

    // The next run: new objects, the same file and secret store.
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    for (int index = 0; index < PasswordField; ++index)
        QCOMPARE(store.LoadField(index).text, kFields[index]);
    QCOMPARE(ReadPassword(store).loaded.text, kFields[3]);
}

void TestFieldStore::fallbackNoticeOncePerRun()
{
    m_secrets.available = false;
    IniStore ini;
    FieldStore firstRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(firstRun).loaded.statusText, QString()); // nothing is kept anywhere yet
    QCOMPARE(SavePassword(firstRun, QStringLiteral("a")).statusText, kPasswordInSettingsFileText);
    QCOMPARE(SavePassword(firstRun, QStringLiteral("b")).statusText, QString());

    FieldStore secondRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(secondRun).loaded.statusText, kPasswordInSettingsFileText);
    QCOMPARE(SavePassword(secondRun, QStringLiteral("c")).statusText, QString());
}

void TestFieldStore::oldPasswordMovesIntoStore()
{
    writeOldPassword(QStringLiteral("altes Passwort"));
    m_secrets.entries[pathEntry()] = QStringLiteral("noch älter");
    const QByteArray before = iniContent();

    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const PasswordAnswer answer = ReadPassword(store);
    QCOMPARE(answer.loaded.text, QStringLiteral("altes Passwort"));
    QCOMPARE(answer.loaded.statusText, QString());
    // The copy went into the file's own entry, and the older entry went.
    QCOMPARE(m_secrets.entries.keys(), QStringList{idEntry()});
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("altes Passwort"));
    QByteArray expected = before;
    expected.remove(expected.indexOf("3="), expected.indexOf("[Fremd]") - expected.indexOf("3="));
    expected.insert(expected.indexOf("[Fremd]"),
                    "PasswordEntry=" + storedKey(FieldStore::kPasswordEntryKey).toLatin1() + "\r\n");
    QCOMPARE(iniContent(), expected);
    QCOMPARE(store.LoadField(DomainField).text, kFields[0]);
}

void TestFieldStore::staleKeyGoesOnSave()
{
    writeOldPassword(QStringLiteral("alt"));
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = SavePassword(store, QStringLiteral("neu"));
    QVERIFY(saved.saved);
    QVERIFY(!saved.passwordInSettingsFile);
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("neu"));
    QCOMPARE(storedKey(3), kNone);
    QCOMPARE(ReadPassword(store).loaded.text, QStringLiteral("neu"));
}

// Clearing a password that was loaded is the user's wish: the entry and
// the file's name for it go.
void TestFieldStore::emptyPasswordClearsStore()
{
    IniStore ini;
    {
        FieldStore first(ini, m_secrets, m_clock, iniPath());
        QVERIFY(SavePassword(first, QStringLiteral("geheim")).saved);
    }
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(store).loaded.text, QStringLiteral("geheim"));
    QVERIFY(SavePassword(store, QString()).saved);
    QVERIFY(m_secrets.entries.isEmpty());
    QCOMPARE(storedKey(3), kNone);
    QCOMPARE(storedKey(FieldStore::kPasswordEntryKey), kNone);
    const PasswordAnswer again = ReadPassword(store);
    QCOMPARE(again.loaded.text, QString());
    QCOMPARE(again.loaded.statusText, QString());
}

void TestFieldStore::unansweredStoreReadsKeyFromFile_data()
{
    QTest::addColumn<Result>("answer");
    QTest::newRow("no answer yet") << Result::NoAnswer;
    QTest::newRow("locked") << Result::Locked;
    QTest::newRow("unavailable") << Result::Unavailable;
}

void TestFieldStore::unansweredStoreReadsKeyFromFile()
{
    QFETCH(Result, answer);
    writeOldPassword(QStringLiteral("aus der Datei"));
    m_secrets.entries[pathEntry()] = QStringLiteral("älter");
    m_secrets.readResult = answer;
    const QByteArray before = iniContent();
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.result, answer);
    QCOMPARE(loaded.loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.loaded.statusText, kPasswordInSettingsFileText);
    QVERIFY(store.PasswordKnown());
    QCOMPARE(iniContent(), before);
}

// A secret that is no password (too long, a line break, not UTF-8, not
// text) is not used, and an empty field saved then does not delete it.
void TestFieldStore::unusableSecretIsNoPassword()
{
    m_secrets.readResult = Result::Unusable;
    m_secrets.readText = QStringLiteral("enthält einen Zeilenumbruch");
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.result, Result::Unusable);
    QCOMPARE(loaded.loaded.text, QString());
    QCOMPARE(loaded.loaded.statusText,
             QStringLiteral("Das Passwort im Schlüsselbund enthält einen Zeilenumbruch und wird "
                            "nicht verwendet"));
    QVERIFY(SavePassword(store, QString()).saved);
    QCOMPARE(m_secrets.writesAsked, 0);
    QCOMPARE(storedKey(3), kNone);
}

void TestFieldStore::unansweredReadKeepsStoredPassword_data()
{
    QTest::addColumn<bool>("forGood");
    QTest::newRow("keyring not up yet") << false;
    QTest::newRow("no secret service") << true;
}

// The run seen at logon: the store does not answer, the field stays empty,
// the focus passes through it, the program ends. Nothing may replace the
// stored password, neither then nor at the next start.
void TestFieldStore::unansweredReadKeepsStoredPassword()
{
    QFETCH(bool, forGood);
    IniStore ini;
    {
        FieldStore first(ini, m_secrets, m_clock, iniPath());
        QVERIFY(SavePassword(first, kFields[3]).saved);
    }
    m_secrets.available = !forGood;
    m_secrets.answering = false;
    {
        FieldStore store(ini, m_secrets, m_clock, iniPath());
        const PasswordAnswer loaded = ReadPassword(store);
        QCOMPARE(loaded.loaded.text, QString());
        QCOMPARE(loaded.loaded.statusText, QString());
        QVERIFY(!store.PasswordKnown());
        const FieldStore::SaveOutcome saved = SavePassword(store, QString());
        QVERIFY(saved.saved);
        QVERIFY(!saved.passwordInSettingsFile);
        QCOMPARE(saved.statusText, QString());
    }
    QCOMPARE(storedKey(3), kNone);

    m_secrets.available = true;
    m_secrets.answering = true;
    FieldStore nextRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(nextRun).loaded.text, kFields[3]);
    QCOMPARE(m_secrets.passwordOf(idEntry()), kFields[3]);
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
    QSignalSpy status(&store, &FieldStore::statusChanged);
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.loaded.text, QStringLiteral("aus der Datei"));
    // Said at once when the store is silent, and once the move failed when
    // it took the write and lost it.
    QStringList said{loaded.loaded.statusText};
    for (const QList<QVariant> &arguments : std::as_const(status))
        said.append(arguments.first().toString());
    said.removeAll(QString());
    QCOMPARE(said, QStringList{kPasswordInSettingsFileText.toString()});
    QCOMPARE(iniContent(), before);

    // The store recovers: the copy moves at the next answer.
    m_secrets.answering = true;
    m_secrets.forgetsWrites = false;
    QCOMPARE(ReadPassword(store).loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(storedKey(3), kNone);
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("aus der Datei"));
}

// The move of a file copy is under way when the user saves a new password
// that the busy store cannot take: the newer copy in the file must stay.
void TestFieldStore::saveBehindPendingCallKeepsNewerCopy()
{
    writeOldPassword(QStringLiteral("alt"));
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    m_secrets.hold = true;
    std::optional<FieldStore::LoadOutcome> loaded;
    store.ReadPassword([&loaded](const FieldStore::LoadOutcome &outcome, Result) { loaded = outcome; });
    m_secrets.answerFirstHeld(); // the read; the move of "alt" starts with a write
    QCOMPARE(loaded->text, QStringLiteral("alt"));
    std::optional<FieldStore::SaveOutcome> saved;
    store.SavePassword(QStringLiteral("neu"), [&saved](const FieldStore::SaveOutcome &outcome) {
        saved = outcome;
    });
    m_secrets.answerFirstHeld(); // the move's write; its read-back follows
    m_secrets.answering = false; // a real store refuses a call behind a pending one
    m_secrets.answerFirstHeld(); // the save's write
    QVERIFY(saved);
    QVERIFY(saved->passwordInSettingsFile);
    QCOMPARE(ScrambleField(storedKey(3), false, m_clock), QStringLiteral("neu"));

    m_secrets.answering = true;
    m_secrets.hold = false;
    m_secrets.answerHeld(); // the move's read-back: the store holds "alt"
    Settle();
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("alt"));
    QCOMPARE(ScrambleField(storedKey(3), false, m_clock), QStringLiteral("neu"));
    FieldStore nextRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(nextRun).loaded.text, QStringLiteral("neu"));
    QCOMPARE(storedKey(3), kNone);
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("neu"));
}

void TestFieldStore::unansweredSaveGoesToFile_data()
{
    QTest::addColumn<bool>("programEnds");
    QTest::newRow("store silent past its time") << false;
    QTest::newRow("program ends first") << true;
}

// The store takes the call and never answers: the password is not lost.
void TestFieldStore::unansweredSaveGoesToFile()
{
    QFETCH(bool, programEnds);
    m_secrets.hold = true;
    IniStore ini;
    auto store = std::make_unique<FieldStore>(ini, m_secrets, m_clock, iniPath());
    std::optional<FieldStore::SaveOutcome> saved;
    store->SavePassword(QStringLiteral("getippt"),
                        [&saved](const FieldStore::SaveOutcome &outcome) { saved = outcome; });
    QVERIFY(store->SavesPending());
    if (programEnds) {
        store.reset();
    } else {
        QSignalSpy finished(store.get(), &FieldStore::savesFinished);
        QVERIFY(finished.wait(int(FieldStore::kStoreTimeout.count()) + 5000));
        QVERIFY(saved);
        QVERIFY(saved->passwordInSettingsFile);
        QVERIFY(!store->SavesPending());
    }
    QCOMPARE(ScrambleField(storedKey(3), false, m_clock), QStringLiteral("getippt"));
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
        QVERIFY(SavePassword(first, QStringLiteral("erstes")).saved);
        QVERIFY(SavePassword(second, QStringLiteral("zweites")).saved);
    }
    QCOMPARE(m_secrets.entries.size(), 2);
    QVERIFY(idEntry() != idEntry(otherPath));
    FieldStore first(ini, m_secrets, m_clock, iniPath());
    FieldStore second(ini, m_secrets, m_clock, otherPath);
    QCOMPARE(ReadPassword(first).loaded.text, QStringLiteral("erstes"));
    QCOMPARE(ReadPassword(second).loaded.text, QStringLiteral("zweites"));
    QVERIFY(SavePassword(first, QString()).saved);
    QCOMPARE(ReadPassword(second).loaded.text, QStringLiteral("zweites"));
}

// A portable copy on a stick mounted elsewhere, or its folder copied: the
// file names its entry, wherever the file lies.
void TestFieldStore::entryTravelsWithFile()
{
    IniStore ini;
    {
        FieldStore store(ini, m_secrets, m_clock, iniPath());
        QVERIFY(SavePassword(store, kFields[3]).saved);
    }
    const QString moved = m_dir->filePath(QStringLiteral("anderswo/Zevur-Ezaz.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(moved).path()));
    QVERIFY(QFile::rename(iniPath(), moved));
    FieldStore store(ini, m_secrets, m_clock, moved);
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.loaded.text, kFields[3]);
    QCOMPARE(loaded.loaded.statusText, QString());
}

// On another computer, or with another keyring, the entry is not there:
// the status line says so instead of an empty field without a word.
void TestFieldStore::missingEntryIsSaid()
{
    IniStore ini;
    {
        FieldStore store(ini, m_secrets, m_clock, iniPath());
        QVERIFY(SavePassword(store, kFields[3]).saved);
    }
    m_secrets.entries.clear();
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const PasswordAnswer loaded = ReadPassword(store);
    QCOMPARE(loaded.result, Result::NotFound);
    QCOMPARE(loaded.loaded.text, QString());
    QCOMPARE(loaded.loaded.statusText, kPasswordMissingText.toString());
}

// Entries of earlier versions were named after the file's path: a relative
// path and a path through a link to the folder name the same entry.
void TestFieldStore::pathEntryNamesTheFile()
{
    const QString folder = m_dir->filePath(QStringLiteral("Programm"));
    QVERIFY(QDir().mkpath(folder));
    const QString link = m_dir->filePath(QStringLiteral("Verweis"));
    QVERIFY(QFile::link(folder, link));
    const QString file = folder + QStringLiteral("/Zevur-Ezaz.ini");
    const QString entry = FieldStore::PathEntryOf(file);

    QVERIFY(entry.contains(file));
    QCOMPARE(FieldStore::PathEntryOf(link + QStringLiteral("/Zevur-Ezaz.ini")), entry);
    QCOMPARE(FieldStore::PathEntryOf(QDir::current().relativeFilePath(file)), entry);
    QVERIFY(FieldStore::PathEntryOf(m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini"))) != entry);
    QVERIFY(entry != kSharedPasswordEntry);
}

void TestFieldStore::earlierEntryTakenOverOnce_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("forgetsWrites");
    QTest::newRow("named after the path") << false << false;
    QTest::newRow("shared by all copies") << true << false;
    QTest::newRow("shared, store loses the copy") << true << true;
}

// The entry of an earlier version: taken over into the file's own entry,
// and gone only once that holds it. Another copy never gets the password
// of this one.
void TestFieldStore::earlierEntryTakenOverOnce()
{
    QFETCH(bool, shared);
    QFETCH(bool, forgetsWrites);
    const QString earlier = shared ? kSharedPasswordEntry : pathEntry();
    m_secrets.entries[earlier] = QStringLiteral("früher");
    m_secrets.forgetsWrites = forgetsWrites;
    IniStore ini;
    FieldStore first(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(first).loaded.text, QStringLiteral("früher"));
    QCOMPARE(m_secrets.entries.contains(earlier), forgetsWrites);
    if (forgetsWrites) {
        QCOMPARE(storedKey(FieldStore::kPasswordEntryKey), kNone);
        return;
    }
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("früher"));

    const QString otherPath = m_dir->filePath(QStringLiteral("zweite/Zevur-Ezaz.ini"));
    FieldStore second(ini, m_secrets, m_clock, otherPath);
    QCOMPARE(ReadPassword(second).loaded.text, QString());
    FieldStore again(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(again).loaded.text, QStringLiteral("früher"));
    QCOMPARE(storedKey(3), kNone);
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
        m_secrets.entries[pathEntry()] = *stored;
    m_secrets.hold = true;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    Settle();
    QVERIFY(loader.pending());
    QCOMPARE(answered.count(), 0);

    m_secrets.available = available;
    m_secrets.hold = false;
    m_secrets.answerHeld();
    QTRY_COMPARE(answered.count(), 1);
    Settle();
    const auto loaded = answered.first().first().value<FieldStore::LoadOutcome>();
    QCOMPARE(loaded.text, expected);
    QCOMPARE(loaded.statusText, QString());
    QVERIFY(!loader.pending());
    QCOMPARE(m_secrets.held(), 0);
}

// A keyring whose daemon starts after the program: asked again until it
// answers, the status line saying meanwhile that the program waits.
void TestFieldStore::loaderAsksUntilStoreAnswers()
{
    m_secrets.entries[pathEntry()] = kFields[3];
    m_secrets.answering = false;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 1ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QTRY_COMPARE(waiting.count(), 1);
    QCOMPARE(waiting.first().first().toString(), QStringLiteral("Warte auf den Schlüsselbund ..."));
    QTRY_VERIFY(m_secrets.readsAsked >= 3);
    QVERIFY(loader.pending());
    QCOMPARE(answered.count(), 0);
    QVERIFY(SavePassword(store, QString()).saved);

    m_secrets.answering = true;
    QVERIFY(answered.wait());
    QCOMPARE(answered.first().first().value<FieldStore::LoadOutcome>().text, kFields[3]);
    QCOMPARE(waiting.count(), 1);
    QVERIFY(!loader.pending());
}

// A service that keeps its item locked (or prompts and unlocks nothing):
// every round may be a prompt, so the rounds thin out instead of coming
// every retry interval.
void TestFieldStore::loaderBacksOffFromLockedStore()
{
    m_secrets.readResult = Result::Locked;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 10ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    loader.start();
    QTRY_VERIFY(m_secrets.readsAsked >= 4);
    QTest::qWait(1000);
    // 10, 20, 40 ... ms: about 7 rounds within the second, where a fixed
    // interval would have asked a hundred times.
    QVERIFY2(m_secrets.readsAsked <= 10, qPrintable(QString::number(m_secrets.readsAsked)));
    QVERIFY(loader.pending());
    QCOMPARE(waiting.count(), 1);
}

// The field is answered from the file's copy at once; the store stays
// silent for three asks, then answers: the copy moves into it.
void TestFieldStore::loaderMovesFileCopyOnceStoreAnswers()
{
    writeOldPassword(QStringLiteral("aus der Datei"));
    m_secrets.answering = false;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 1ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QTRY_COMPARE(answered.count(), 1);
    const auto loaded = answered.first().first().value<FieldStore::LoadOutcome>();
    QCOMPARE(loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.statusText, kPasswordInSettingsFileText);
    QVERIFY(!loader.pending());

    QTRY_VERIFY(m_secrets.readsAsked >= 3);
    QVERIFY(storedKey(3) != kNone);
    m_secrets.answering = true;
    QTRY_COMPARE(storedKey(3), kNone);
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("aus der Datei"));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(waiting.count(), 0);
}

// No secret service on the bus (a bare window manager): the field is known
// at once, from the file's copy, instead of waiting for ever; the store is
// not polled, and a service that starts later is used.
void TestFieldStore::loaderWaitsForMissingServiceWithoutPolling()
{
    m_secrets.entries[pathEntry()] = kFields[3];
    m_secrets.available = false;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets, 1ms);
    QSignalSpy waiting(&loader, &PasswordLoader::waiting);
    QSignalSpy answered(&loader, &PasswordLoader::answered);
    loader.start();
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(answered.first().first().value<FieldStore::LoadOutcome>().text, QString());
    QVERIFY(!loader.pending());
    QTest::qWait(100);
    QCOMPARE(m_secrets.readsAsked, 1);

    m_secrets.appear();
    QTRY_COMPARE(answered.count(), 2);
    QCOMPARE(answered.last().first().value<FieldStore::LoadOutcome>().text, kFields[3]);
    QCOMPARE(waiting.count(), 0);
}

// Typing while the store is silent: an empty field touches nothing, a typed
// password is the newest and wins over the late answer.
void TestFieldStore::emptyFieldWhileWaitingWritesNothing()
{
    m_secrets.entries[pathEntry()] = QStringLiteral("im Schlüsselbund");
    m_secrets.hold = true;
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    PasswordLoader loader(store, m_secrets);
    loader.start();
    std::optional<FieldStore::SaveOutcome> saved;
    store.SavePassword(QString(), [&saved](const FieldStore::SaveOutcome &outcome) { saved = outcome; });
    QTRY_VERIFY(saved);
    QVERIFY(saved->saved);
    QCOMPARE(storedKey(3), kNone);
    QVERIFY(loader.pending());

    store.SavePassword(QStringLiteral("getippt"), [](const FieldStore::SaveOutcome &) {});
    m_secrets.hold = false;
    while (m_secrets.held() > 0)
        m_secrets.answerHeld();
    Settle();
    QVERIFY(!loader.pending());
    QCOMPARE(m_secrets.passwordOf(idEntry()), QStringLiteral("getippt"));
    FieldStore nextRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(ReadPassword(nextRun).loaded.text, QStringLiteral("getippt"));
}

void TestFieldStore::failedWrite_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("storeAvailable");
    QTest::newRow("domain") << 0 << true;
    QTest::newRow("limit") << 1 << true;
    QTest::newRow("password without secret store") << 3 << false;
    QTest::newRow("password, the file cannot name the entry") << 3 << true;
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
    const FieldStore::SaveOutcome saved = index == PasswordField
        ? SavePassword(store, QStringLiteral("Wert"))
        : store.SaveField(index, QStringLiteral("Wert"));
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
