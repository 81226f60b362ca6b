// Settings files as people leave them after editing by hand: nothing may
// crash, each reads in a defined way, and writing one value keeps every
// other byte of the file.

#include "common/tristatebox.h"
#include "desktop/autostart.h"
#include "desktop/autostartentry_linux.h"
#include "settings/appsettings.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/scramble.h"
#include "settings/settingvalue.h"
#include "support/recordingtristatebox.h"
#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// The clock stands still, so every scrambling gives the same text and the
// expected file contents can be written down.
const FixedClock kClock(43210.5);

QByteArray scrambled(const QString &text)
{
    return ScrambleField(text, true, kClock).toLatin1();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Random bytes without line breaks or "[", so that they form one line that
// is neither a section nor (without "=") a key.
QByteArray junkLine(qsizetype size)
{
    QRandomGenerator generator(777);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        do {
            byte = char(generator.bounded(256));
        } while (byte == '\n' || byte == '\r' || byte == '[' || byte == '=');
    }
    return bytes;
}

} // namespace

class TestBadSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void handEditedIni_data();
    void handEditedIni();
    void overlongValueIsCut();
    void optionBoxValues_data();
    void optionBoxValues();
    void proxyPort_data();
    void proxyPort();
    void keyInOtherCaseInUserSettings();
    void unwritableAutostartDirectory_data();
    void unwritableAutostartDirectory();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Zevur-Ezaz.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBadSettings::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestBadSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each file is read as the window reads it (the three scrambled fields),
// then the limit field is saved once. expected is the whole file after that
// save: the one line of key "1" changed or added, every other byte as before.
void TestBadSettings::handEditedIni_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fields"); // domain, limit, login as loaded
    QTest::addColumn<QByteArray>("expected");

    const QByteArray domain = scrambled(QStringLiteral("example.de"));
    const QByteArray limit = scrambled(QStringLiteral("500"));
    const QByteArray login = scrambled(QStringLiteral("kunde"));
    const QByteArray saved = scrambled(QStringLiteral("2000"));
    const QStringList all{QStringLiteral("example.de"), QStringLiteral("500"),
                          QStringLiteral("kunde")};
    const auto withLimitSaved = [&](QByteArray content) {
        return content.replace("1=" + limit, "1=" + saved);
    };

    const QByteArray plain = "[common]\r\n0=" + domain + "\r\n1=" + limit + "\r\n2=" + login + "\r\n";
    QTest::newRow("as the program writes it") << plain << all << withLimitSaved(plain);

    const QByteArray binary = "[common]\r\n\x01\x02\xff\xfe\x7f junk\r\n0=" + domain
        + "\r\n\x80\x81\x82\r\n1=" + limit + "\r\n" + junkLine(500) + "\r\n2=" + login + "\r\n";
    QTest::newRow("binary bytes between the keys") << binary << all << withLimitSaved(binary);

    // Together just below the largest file that is read.
    const QByteArray longLines = "; " + QByteArray(300 << 10, 'c') + "\n[common]\n0=" + domain
        + "\n" + junkLine(300 << 10) + "\n1=" + limit + "\n2=" + login + "\n[other]\nx="
        + QByteArray(300 << 10, 'v') + "\n";
    QTest::newRow("lines of 300 KiB") << longLines << all << withLimitSaved(longLines);

    const QByteArray duplicateKeys = "[common]\n0=" + domain + "\n0="
        + scrambled(QStringLiteral("zweite.de")) + "\n1=" + limit + "\n1="
        + scrambled(QStringLiteral("9")) + "\n2=" + login + "\n";
    QTest::newRow("duplicate keys: the first counts")
        << duplicateKeys << all << withLimitSaved(duplicateKeys);

    const QByteArray duplicateSections = "[common]\n0=" + domain + "\n[other]\na=b\n[common]\n1="
        + limit + "\n2=" + login + "\n";
    QTest::newRow("duplicate sections: the first counts")
        << duplicateSections << QStringList{QStringLiteral("example.de"), QString(), QString()}
        << QByteArray(duplicateSections).replace("0=" + domain + "\n",
                                                 "0=" + domain + "\n1=" + saved + "\n");

    const QByteArray noSection = "0=" + domain + "\n1=" + limit + "\n[other]\nx=1";
    QTest::newRow("missing section") << noSection << QStringList{QString(), QString(), QString()}
                                     << noSection + "\n[common]\n1=" + saved + "\n";

    const QByteArray otherCase = "[CoMmOn]\r\n0=" + domain + "\r\n1=" + limit + "\r\n2=" + login
        + "\r\n";
    QTest::newRow("section name in other case") << otherCase << all << withLimitSaved(otherCase);

    const QByteArray blanks = "  [ common ]  \n  0  =  " + domain + "  \n\t1\t=\t" + limit
        + "\t\n2=" + login + "\n";
    QTest::newRow("blanks and tabs around names and values")
        << blanks << all << QByteArray(blanks).replace("\t1\t=\t" + limit + "\t", "1=" + saved);

    const QByteArray lowerHex = "[common]\n0=" + domain.toLower() + "\n1=" + limit + "\n2="
        + login + "\n";
    QTest::newRow("hexadecimal digits in lower case") << lowerHex << all << withLimitSaved(lowerHex);

    // A text that is no scrambled value unscrambles to something, never an
    // error: groups without hexadecimal digits read as 0 and so do the
    // salt, which gives code 0 for every character; four or fewer
    // characters give the empty field.
    const QByteArray notHex = "[common]\n0=GGGGGGGGGGGG\n1=" + limit + "\n2=xyz\n";
    QTest::newRow("values that are not hexadecimal")
        << notHex << QStringList{QString(2, QChar(0)), QStringLiteral("500"), QString()}
        << withLimitSaved(notHex);

    const QByteArray mixed = "[common]\r\n0=" + domain + "\n1=" + limit + "\r\n2=" + login + "\n";
    QTest::newRow("CRLF and LF mixed") << mixed << all << withLimitSaved(mixed);

    const QByteArray nul = QByteArray("[common]\n0=") + domain + QByteArray("\0tail", 5) + "\n"
        + QByteArray("\0\0\0", 3) + "\n1=" + limit + "\n2=" + login + "\n";
    QTest::newRow("NUL bytes: a value ends at the first")
        << nul << all << withLimitSaved(nul);

    const QByteArray bom = "\xEF\xBB\xBF[common]\n0=" + domain + "\n1=" + limit + "\n2=" + login;
    QTest::newRow("byte order mark, no final line break")
        << bom << all << withLimitSaved(bom);

    const QByteArray junk = junkLine(4096);
    QTest::newRow("no INI text at all") << junk << QStringList{QString(), QString(), QString()}
                                        << junk + "\n[common]\n1=" + saved + "\n";

    QTest::newRow("empty file") << QByteArray() << QStringList{QString(), QString(), QString()}
                                << "[common]\n1=" + saved + "\n";
}

void TestBadSettings::handEditedIni()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, expected);
    QVERIFY(writeFile(iniPath(), content));
    IniStore ini;
    MemorySecretStore secrets;
    FieldStore store(ini, secrets, kClock, iniPath());

    QStringList loaded;
    for (int index = 0; index < 3; ++index)
        loaded.append(store.LoadField(index).text);
    QCOMPARE(loaded, fields);
    QCOMPARE(readFile(iniPath()), content); // reading changes nothing

    QVERIFY(store.SaveField(LimitField, QStringLiteral("2000")).saved);
    const QByteArray after = readFile(iniPath());
    if (after != expected) {
        // Say where they part instead of printing megabytes.
        qsizetype at = 0;
        while (at < after.size() && at < expected.size() && after[at] == expected[at])
            ++at;
        QFAIL(qPrintable(QStringLiteral("file differs from byte %1 of %2 (expected %3 bytes)")
                             .arg(at)
                             .arg(after.size())
                             .arg(expected.size())));
    }
    QCOMPARE(store.LoadField(LimitField).text, QStringLiteral("2000"));
}

// A hand-made value longer than a profile read returns is cut to what the
// read returns before it is unscrambled: a bounded field, no error.
void TestBadSettings::overlongValueIsCut()
{
    const QByteArray huge(512 << 10, 'A');
    QVERIFY(writeFile(iniPath(), "[common]\n0=" + huge + "\n"));
    IniStore ini;
    MemorySecretStore secrets;
    FieldStore store(ini, secrets, kClock, iniPath());

    const QString text = store.LoadField(DomainField).text;
    QCOMPARE(text, ScrambleField(QString(IniStore::kMaxValueLength, u'A'), false, kClock));
    QVERIFY(text.size() <= IniStore::kMaxValueLength / 4 + 1);
}

// The per-user store gives back text; the window reads an option box from
// it with OptionBoxValue: the leading number, rounded, and any number other
// than 0 checks the box. "AutoUnload", "UseProxy" and "LAN" are read this way.
void TestBadSettings::optionBoxValues_data()
{
    QTest::addColumn<QByteArray>("stored"); // as written into the file by hand
    QTest::addColumn<QString>("text");      // what GetAppSetting returns
    QTest::addColumn<int>("box");

    QTest::newRow("0") << QByteArray("0") << "0" << 0;
    QTest::newRow("1") << QByteArray("1") << "1" << 1;
    QTest::newRow("2") << QByteArray("2") << "2" << 1;
    QTest::newRow("-1") << QByteArray("-1") << "-1" << 1;
    QTest::newRow("yes") << QByteArray("yes") << "yes" << 0;
    QTest::newRow("true") << QByteArray("true") << "true" << 0;
    QTest::newRow("empty") << QByteArray("") << "" << 0;
    QTest::newRow("1abc") << QByteArray("1abc") << "1abc" << 1;
    QTest::newRow("blanks around") << QByteArray("\" 1 \"") << " 1 " << 1;
    QTest::newRow("0.5: rounds to even 0") << QByteArray("0.5") << "0.5" << 0;
    QTest::newRow("0.6: rounds to 1") << QByteArray("0.6") << "0.6" << 1;
    QTest::newRow("1e3") << QByteArray("1e3") << "1e3" << 1;
    QTest::newRow("beyond int") << QByteArray("99999999999999999999") << "99999999999999999999"
                                << 1;
    QTest::newRow("control bytes") << QByteArray("\x01\x02") << "\x01\x02" << 0;
}

void TestBadSettings::optionBoxValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(int, box);
    const QString file = m_dir->filePath(QStringLiteral("user.conf"));
    QVERIFY(writeFile(file, "[Zevur-Ezaz]\nAutoUnload=" + stored + "\n"));

    const QString read = AppSettings(file).GetAppSetting(QStringLiteral("AutoUnload"), 0);
    QCOMPARE(read, text);
    QCOMPARE(OptionBoxValue(read), box);
}

// "ProxyPort" is read with StoredNumber: without a leading number it is 0
// (the proxy dialog then offers ":0" and refuses it until corrected).
void TestBadSettings::proxyPort_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("port");

    QTest::newRow("number") << QByteArray("3128") << 3128;
    QTest::newRow("no number") << QByteArray("Port") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("number with tail") << QByteArray("8080abc") << 8080;
    QTest::newRow("fraction") << QByteArray("80.9") << 81;
    QTest::newRow("half: to even") << QByteArray("80.5") << 80;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("beyond int") << QByteArray("1e30") << std::numeric_limits<int>::max();
    QTest::newRow("below int") << QByteArray("-1e30") << std::numeric_limits<int>::min();
}

void TestBadSettings::proxyPort()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, port);
    const QString file = m_dir->filePath(QStringLiteral("user.conf"));
    QVERIFY(writeFile(file, "[Zevur-Ezaz]\nProxyName=MeinProxy\nProxyPort=" + stored + "\n"));

    const QString read = AppSettings(file).GetAppSetting(QStringLiteral("ProxyPort"), 8080);
    QCOMPARE(read, QString::fromLatin1(stored));
    QCOMPARE(StoredNumber(read), port);
}

// The per-user store on Linux is a case-sensitive file: a key spelled in
// other case is another key, so the default applies, and saving adds the
// key in its own spelling without dropping the hand-made one.
void TestBadSettings::keyInOtherCaseInUserSettings()
{
    const QString file = m_dir->filePath(QStringLiteral("user.conf"));
    QVERIFY(writeFile(file, "[Zevur-Ezaz]\nautounload=1\nPROXYPORT=3128\n"));
    AppSettings settings(file);

    QCOMPARE(settings.GetAppSetting(QStringLiteral("AutoUnload"), 0), QStringLiteral("0"));
    QCOMPARE(settings.GetAppSetting(QStringLiteral("ProxyPort"), 8080), QStringLiteral("8080"));
    QVERIFY(settings.SaveAppSetting(QStringLiteral("AutoUnload"), 1));
    const QByteArray after = readFile(file);
    QVERIFY(after.contains("autounload=1"));
    QVERIFY(after.contains("PROXYPORT=3128"));
    QVERIFY(after.contains("AutoUnload=1"));
}

// The autostart directory cannot be made (a file stands where a folder has
// to be; as root, permission bits would not stop the write): the entry is
// not written, nothing crashes, and the box shows what is true - no autostart.
void TestBadSettings::unwritableAutostartDirectory_data()
{
    QTest::addColumn<QString>("fileAt"); // relative to the temporary folder

    QTest::newRow("configuration folder is a file") << "config";
    QTest::newRow("autostart folder is a file") << "config/autostart";
}

void TestBadSettings::unwritableAutostartDirectory()
{
    QFETCH(QString, fileAt);
    const QString configHome = m_dir->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(QFileInfo(m_dir->filePath(fileAt)).path()));
    QVERIFY(writeFile(m_dir->filePath(fileAt), "not a folder"));
    LinuxAutostartEntry entry(configHome);
    RecordingMessageBoxes boxes;
    Autostart autostart(entry, boxes, QStringLiteral("/opt/zevur-ezaz/bin/zevur-ezaz"));
    RecordingTriStateBox box;
    box.onClick = [&] { autostart.ToggleAutostart(box); };
    autostart.CheckAutostartEntry(box);
    QCOMPARE(box.value(), 0);

    box.setValue(1); // the user ticks "Auto&start"

    QCOMPARE(box.value(), 0); // unticked again: no entry was written
    QVERIFY(!entry.exists());
    QCOMPARE(readFile(m_dir->filePath(fileAt)), QByteArray("not a folder"));
    QVERIFY(boxes.shown.isEmpty());
    // At the next start the box shows that no entry exists.
    RecordingTriStateBox nextStart;
    autostart.CheckAutostartEntry(nextStart);
    QCOMPARE(nextStart.value(), 0);
}

QTEST_GUILESS_MAIN(TestBadSettings)

#include "tst_badsettings.moc"
