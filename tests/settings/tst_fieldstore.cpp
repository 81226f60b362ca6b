#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "settings/fieldstore.h"
#include "settings/paths.h"
#include "settings/scramble.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

const QString kCommon = QStringLiteral("common");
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
    void unavailableStoreReadsKeyFromFile();
    void failedWrite_data();
    void failedWrite();
    void readOnlyProgramFolder();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }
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
        QCOMPARE(m_secrets.password, kFields[3]);
    } else {
        QVERIFY(scrambled.match(storedKey(3)).hasMatch());
        QVERIFY(!m_secrets.password);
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
    QCOMPARE(firstRun.LoadField(3).statusText, QString()); // nothing is kept anywhere yet
    QCOMPARE(firstRun.SaveField(3, QStringLiteral("a")).statusText, kPasswordInSettingsFileText);
    QCOMPARE(firstRun.SaveField(3, QStringLiteral("b")).statusText, QString());

    FieldStore secondRun(ini, m_secrets, m_clock, iniPath());
    QCOMPARE(secondRun.LoadField(3).statusText, kPasswordInSettingsFileText);
    QCOMPARE(secondRun.SaveField(3, QStringLiteral("c")).statusText, QString());
}

void TestFieldStore::oldPasswordMovesIntoStore()
{
    writeOldPassword(QStringLiteral("altes Passwort"));
    m_secrets.password = QStringLiteral("noch älter");
    const QByteArray before = iniContent();

    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(3);
    QCOMPARE(loaded.text, QStringLiteral("altes Passwort"));
    QCOMPARE(loaded.statusText, QString());
    QCOMPARE(m_secrets.password, QStringLiteral("altes Passwort"));
    QByteArray expected = before;
    expected.remove(expected.indexOf("3="), expected.indexOf("[Fremd]") - expected.indexOf("3="));
    QCOMPARE(iniContent(), expected);
    QCOMPARE(store.LoadField(0).text, kFields[0]);
}

void TestFieldStore::staleKeyGoesOnSave()
{
    writeOldPassword(QStringLiteral("alt"));
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::SaveOutcome saved = store.SaveField(3, QStringLiteral("neu"));
    QVERIFY(saved.saved);
    QVERIFY(!saved.passwordInSettingsFile);
    QCOMPARE(m_secrets.password, QStringLiteral("neu"));
    QCOMPARE(storedKey(3), QStringLiteral("<none>"));
    QCOMPARE(store.LoadField(3).text, QStringLiteral("neu"));
}

void TestFieldStore::emptyPasswordClearsStore()
{
    m_secrets.password = QStringLiteral("geheim");
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    QVERIFY(store.SaveField(3, QString()).saved);
    QVERIFY(!m_secrets.password);
    QCOMPARE(store.LoadField(3).text, QString());
}

void TestFieldStore::unavailableStoreReadsKeyFromFile()
{
    writeOldPassword(QStringLiteral("aus der Datei"));
    m_secrets.available = false;
    const QByteArray before = iniContent();
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, iniPath());
    const FieldStore::LoadOutcome loaded = store.LoadField(3);
    QCOMPARE(loaded.text, QStringLiteral("aus der Datei"));
    QCOMPARE(loaded.statusText, kPasswordInSettingsFileText);
    QCOMPARE(iniContent(), before);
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
        QVERIFY(store.SaveField(0, kFields[0]).saved);
    }
    IniStore ini;
    FieldStore store(ini, m_secrets, m_clock, ResolveIniPath(programDir, userDir));
    QCOMPARE(store.LoadField(0).text, kFields[0]);
}

QTEST_GUILESS_MAIN(TestFieldStore)
#include "tst_fieldstore.moc"
