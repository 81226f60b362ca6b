/*
 * Exercises IniStore, which reads, writes and removes single keys of an INI file on disk by
 * section and key. Each test gets a fresh QTemporaryDir in init, writes raw bytes with writeFile,
 * calls the store, and compares raw bytes back with readFile. That way any change beyond the one
 * key shows up, whether in line endings, comments, blanks or other sections. The rows pin down the
 * format: case-blind names, no escapes or quoting, Windows-1252 bytes, and the first of duplicate
 * keys wins. They also cover the limits on value and file size, the file modes the store leaves,
 * the kinds of file it refuses, and what one IniStore keeps from its last read.
 */
#include "settings/inistore.h"
#include "support/otheruser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QTest>

namespace {

// A file as Windows writes it: CRLF, a comment, other sections, a blank line.
const QByteArray kWindowsFile = "; Zevur-Ezaz\r\n"
                                "[Fenster]\r\n"
                                "Links=120\r\n"
                                "\r\n"
                                "[common]\r\n"
                                "0=0A1B2C3D\r\n"
                                "; Kommentar\r\n"
                                "1 = 00FF\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "x=\"quoted\" ; no comment\r\n";

} // namespace

// path, writeFile and readFile all default to the same file name in the folder made by init, so
// most rows touch exactly one file.
class TestIniStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();
    void read_data();
    void read();
    void longValueComesBackCut();
    void lastIniFile();
    void newFileIsCreated();
    void refusedWrite_data();
    void refusedWrite();
    void remove_data();
    void remove();
    void fileModes_data();
    void fileModes();
    void fileLeftAlone_data();
    void fileLeftAlone();
    void readOnce();
    void writeOnlyIntoTheFileRead_data();
    void writeOnlyIntoTheFileRead();

private:
    QString path(const QString &name = QStringLiteral("Zevur-Ezaz.ini")) const;
    void writeFile(const QByteArray &content, const QString &name = QStringLiteral("Zevur-Ezaz.ini"));
    QByteArray readFile(const QString &name = QStringLiteral("Zevur-Ezaz.ini")) const;

    // Replaced in init, which deletes the previous test's folder and gives each test an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestIniStore::path(const QString &name) const
{
    return m_dir->filePath(name);
}

void TestIniStore::writeFile(const QByteArray &content, const QString &name)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestIniStore::readFile(const QString &name) const
{
    QFile file(path(name));
    // The "<missing>" marker differs from an empty file, so a row can tell "not created" from
    // "emptied".
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestIniStore::writeKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    QByteArray changed = kWindowsFile;
    // Only the one line is replaced, so the expected file equals the original everywhere else.
    changed.replace("0=0A1B2C3D", "0=NEU");
    QTest::newRow("existing key") << kWindowsFile << "common" << "0" << changed;
    // Shares the expected bytes of the row before: COMMON finds the existing [common] section
    // instead of adding a new one.
    QTest::newRow("names in other case") << kWindowsFile << "COMMON" << "0" << changed;
    changed = kWindowsFile;
    // The found line is rewritten as key=value, so the blanks around the equals sign go.
    changed.replace("1 = 00FF", "1=NEU");
    QTest::newRow("key spelled with blanks") << kWindowsFile << "common" << "1" << changed;
    changed = kWindowsFile;
    // The new key goes right after the section's last key line, before the blank line that ends
    // the section, not after the comment line.
    changed.replace("1 = 00FF\r\n", "1 = 00FF\r\n2=NEU\r\n");
    QTest::newRow("new key after the section's last key")
        << kWindowsFile << "common" << "2" << changed;
    // An appended section takes the file's CRLF endings.
    QTest::newRow("new section at the end")
        << kWindowsFile << "Neu" << "k" << kWindowsFile + "[Neu]\r\nk=NEU\r\n";
    // A header with blanks inside the brackets and a trailing comment is still recognised and kept
    // as written.
    QTest::newRow("section header with blanks and comment")
        << QByteArray(" [ common ] ; x\r\n0=A\r\n") << "common" << "0"
        << QByteArray(" [ common ] ; x\r\n0=NEU\r\n");
    // The unterminated last line gets an ending, and the added line uses LF like the rest of the
    // file.
    QTest::newRow("last line without ending, LF file")
        << QByteArray("[common]\n0=A") << "common" << "1"
        << QByteArray("[common]\n0=A\n1=NEU\n");
    QTest::newRow("first of duplicate keys")
        << QByteArray("[common]\r\n0=ERST\r\n0=ZWEIT\r\n") << "common" << "0"
        << QByteArray("[common]\r\n0=NEU\r\n0=ZWEIT\r\n");
    // Keys above the first header belong to no section, so a [common] section is appended instead.
    QTest::newRow("keys before any section stay outside")
        << QByteArray("0=OBEN\r\n") << "common" << "0"
        << QByteArray("0=OBEN\r\n[common]\r\n0=NEU\r\n");
    // The explicit length keeps the NUL byte in the data. The 100000-byte line, the unclosed
    // bracket and the line without an equals sign must all pass through unchanged without stopping
    // the search for key 0.
    const QByteArray junk = QByteArray("\x01\x02\xFF\x00 Müll\r\n", 11) + QByteArray(100000, 'x')
        + "\r\n[kein Ende\r\nohne Gleich\r\n";
    QTest::newRow("binary junk and long lines")
        << QByteArray("[common]\r\n" + junk + "0=A\r\n") << "common" << "0"
        << QByteArray("[common]\r\n" + junk + "0=NEU\r\n");
    // With mixed endings the first line decides: CRLF first gives the new line CRLF, even though
    // the line before it ends in LF.
    QTest::newRow("mixed line endings, CRLF first")
        << QByteArray("[common]\r\n0=A\n") << "common" << "1"
        << QByteArray("[common]\r\n0=A\n1=NEU\r\n");
    QTest::newRow("mixed line endings, LF first")
        << QByteArray("[common]\n0=A\r\n") << "Neu" << "k"
        << QByteArray("[common]\n0=A\r\n[Neu]\nk=NEU\n");
    // The byte order mark is kept, and the header right after it is still found.
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[common]\r\n0=A\r\n") << "common" << "0"
        << QByteArray("\xEF\xBB\xBF[common]\r\n0=NEU\r\n");
}

void TestIniStore::writeKeepsTheRest()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    writeFile(original);

    IniStore ini;
    QVERIFY(ini.WriteIniValue(section, key, QStringLiteral("NEU"), path()));
    QCOMPARE(readFile(), expected);
    // Reading back through the same store object shows the write is seen by later reads.
    QCOMPARE(ini.ReadIniValue(section, key, QStringLiteral("?"), path()), QStringLiteral("NEU"));
}

void TestIniStore::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("Windows file") << kWindowsFile << "common" << "0" << "0A1B2C3D";
    QTest::newRow("section in other case") << kWindowsFile << "COMMON" << "1" << "00FF";
    QTest::newRow("key in other case") << kWindowsFile << "fenster" << "LINKS" << "120";
    // The value comes back as stored: quotes stay, and a semicolon after the value starts no
    // comment.
    QTest::newRow("quotes and semicolon as stored")
        << kWindowsFile << "other" << "x" << "\"quoted\" ; no comment";
    QTest::newRow("no escapes") << QByteArray("[a]\nk=C:\\new\\table\n") << "a" << "k"
                                << "C:\\new\\table";
    QTest::newRow("no list splitting") << QByteArray("[a]\nk=1, 2, 3\n") << "a" << "k" << "1, 2, 3";
    // Blanks around key and value are trimmed; the blank inside the value is kept.
    QTest::newRow("blanks around trimmed") << QByteArray("[a]\n  k  =  v w  \n") << "a" << "k"
                                           << "v w";
    QTest::newRow("empty value") << QByteArray("[a]\nk=\n") << "a" << "k" << "";
    QTest::newRow("first of duplicates") << QByteArray("[a]\nk=1\nk=2\n") << "a" << "k" << "1";
    // \x65 is written as an escape because a plain e after \xDF would join that hex escape. The
    // bytes are taken as Windows-1252, where 0x80 is the euro sign.
    QTest::newRow("Windows-1252 bytes") << QByteArray("[a]\nk=Gr\xFC\xDF\x65 \x80\n") << "a" << "k"
                                        << "Grüße €";
    // The length 12 keeps the NUL byte, and the value ends there.
    QTest::newRow("cut at a NUL byte") << QByteArray("[a]\nk=ab\0cd\n", 12) << "a" << "k" << "ab";
    // A line starting with a semicolon is a comment even when the key asked for begins with one.
    QTest::newRow("comment is no key") << QByteArray("[a]\n;k=1\n") << "a" << ";k" << "default";
    QTest::newRow("missing key") << kWindowsFile << "common" << "3" << "default";
    QTest::newRow("missing section") << kWindowsFile << "nothing" << "0" << "default";
    // Links exists only in [Fenster], so the lookup stays within the named section.
    QTest::newRow("key of another section") << kWindowsFile << "common" << "Links" << "default";
    QTest::newRow("empty file") << QByteArray() << "common" << "0" << "default";
}

void TestIniStore::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeFile(content);
    QCOMPARE(IniStore().ReadIniValue(section, key, QStringLiteral("default"), path()), value);
}

void TestIniStore::longValueComesBackCut()
{
    writeFile("[a]\r\nk=" + QByteArray(40000, 'v') + "\r\n");
    const QString value = IniStore().ReadIniValue(QStringLiteral("a"), QStringLiteral("k"), {}, path());
    // 40000 characters come back as exactly kMaxValueLength of them.
    QCOMPARE(value, QString(IniStore::kMaxValueLength, u'v'));
}

void TestIniStore::lastIniFile()
{
    writeFile("[a]\nk=erste\n", QStringLiteral("a.ini"));
    writeFile("[a]\nk=zweite\n", QStringLiteral("b.ini"));
    const QString a = QStringLiteral("a");
    const QString k = QStringLiteral("k");
    IniStore ini;
    // Before any read there is no last file, and an empty path reads as the default.
    QCOMPARE(ini.LastIniFile(), QString());
    QCOMPARE(ini.ReadIniValue(a, k, {}, {}), QString()); // no file yet

    QCOMPARE(ini.ReadIniValue(a, k, {}, path(QStringLiteral("a.ini"))), QStringLiteral("erste"));
    QCOMPARE(ini.LastIniFile(), path(QStringLiteral("a.ini")));
    // An empty path means the file the store read last, for reads and (next line) for writes.
    QCOMPARE(ini.ReadIniValue(a, k, {}, {}), QStringLiteral("erste"));
    QVERIFY(ini.WriteIniValue(a, k, QStringLiteral("neu"), {}));
    // The rewrite keeps this file's LF endings.
    QCOMPARE(readFile(QStringLiteral("a.ini")), QByteArray("[a]\nk=neu\n"));

    QCOMPARE(ini.ReadIniValue(a, k, {}, path(QStringLiteral("b.ini"))), QStringLiteral("zweite"));
    // Reading b.ini makes it the last file, so the empty path now goes there.
    QCOMPARE(ini.ReadIniValue(a, k, {}, {}), QStringLiteral("zweite"));
    QCOMPARE(ini.LastIniFile(), path(QStringLiteral("b.ini")));
}

void TestIniStore::newFileIsCreated()
{
    // The folder neu does not exist yet; the write must create it.
    const QString file = path(QStringLiteral("neu/Zevur-Ezaz.ini"));
    IniStore ini;
    QVERIFY(ini.WriteIniValue(QStringLiteral("common"), QStringLiteral("0"), QStringLiteral("Grüße"), file));
    QVERIFY(ini.WriteIniValue(QStringLiteral("common"), QStringLiteral("1"), QString(), file));
    // A new file uses LF. Grüße is stored as single Windows-1252 bytes, and an empty value is
    // written as "1=".
    QCOMPARE(readFile(QStringLiteral("neu/Zevur-Ezaz.ini")), QByteArray("[common]\n0=Gr\xFC\xDF" "e\n1=\n"));
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("0"), {}, file),
             QStringLiteral("Grüße"));
}

void TestIniStore::refusedWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QString ini = QStringLiteral("Zevur-Ezaz.ini");
    // Beneath a regular file no folder can exist, whoever runs the test.
    QTest::newRow("folder cannot be made") << "Zevur-Ezaz.ini/x.ini" << "common" << "0" << "A";
    // Characters with no Windows-1252 byte cannot be stored, so the write is refused rather than
    // mangled.
    QTest::newRow("outside Windows-1252") << ini << "common" << "0" << "密码";
    // A line break in a value would start a new line, here a section header, so it is refused.
    QTest::newRow("line break in value") << ini << "common" << "0" << "A\r\n[x]";
    QTest::newRow("equals sign in key") << ini << "common" << "a=b" << "A";
    QTest::newRow("bracket in section") << ini << "com]mon" << "0" << "A";
    // An empty key, an equals sign in a key, or a bracket in a section name would make lines that
    // do not read back as written.
    QTest::newRow("empty key") << ini << "common" << "" << "A";
}

void TestIniStore::refusedWrite()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeFile(kWindowsFile);

    QVERIFY(!IniStore().WriteIniValue(section, key, value, path(file)));
    // The main file stays untouched in every row, including the one whose path lies beneath it.
    QCOMPARE(readFile(), kWindowsFile);
}

void TestIniStore::remove_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("key") << kWindowsFile << QByteArray(kWindowsFile).replace("1 = 00FF\r\n", "");
    // Every key 1 in sections named common in any case goes, the [x] one stays, and the emptied
    // [COMMON] header is kept.
    QTest::newRow("every duplicate")
        << QByteArray("[common]\r\n1=A\r\n2=B\r\n1=C\r\n[x]\r\n1=D\r\n[COMMON]\r\n1=E\r\n")
        << QByteArray("[common]\r\n2=B\r\n[x]\r\n1=D\r\n[COMMON]\r\n");
    // Removing an absent key still succeeds and leaves the bytes as they were.
    QTest::newRow("absent key") << QByteArray("[common]\r\n0=A\r\n") << QByteArray("[common]\r\n0=A\r\n");
}

void TestIniStore::remove()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);
    writeFile(original);

    IniStore ini;
    QVERIFY(ini.RemoveIniValue(QStringLiteral("common"), QStringLiteral("1"), path()));
    QCOMPARE(readFile(), expected);
    // After removal a read gives the default.
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("1"), QStringLiteral("-"), path()),
             QStringLiteral("-"));
}

namespace {
int modeOf(const QString &path)
{
    struct stat status {};
    // lstat does not follow a link, so a link reports its own mode. The mask keeps the permission
    // bits and the setuid, setgid and sticky bits, and a missing file gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}
} // namespace

// The file may hold the scrambled password, which anyone can unscramble: what
// the store makes is for its owner only, and a file open to others that holds
// the password is closed at the next write.
void TestIniStore::fileModes_data()
{
    QTest::addColumn<QByteArray>("original"); // empty: no file
    QTest::addColumn<int>("originalMode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expectedMode");

    // A file made from nothing is 0600, and each folder made for it is 0700.
    QTest::newRow("new file in new folders") << QByteArray() << 0 << "0" << "A" << 0600;
    // Key 3 is the one whose presence matters. A 0644 file that holds it, or gets it now, ends
    // 0600 whatever key is written.
    QTest::newRow("0644 with password") << QByteArray("[common]\n3=ABCD\n") << 0644 << "0" << "A" << 0600;
    QTest::newRow("0644, password written now") << QByteArray("[common]\n0=A\n") << 0644 << "3" << "ABCD" << 0600;
    QTest::newRow("0644, password unchanged") << QByteArray("[common]\n3=ABCD\n") << 0644 << "3" << "ABCD" << 0600;
    // Without key 3 the mode the user chose is kept.
    QTest::newRow("0644 without password stays") << QByteArray("[common]\n0=A\n") << 0644 << "1" << "B" << 0644;
}

void TestIniStore::fileModes()
{
    QFETCH(QByteArray, original);
    QFETCH(int, originalMode);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, expectedMode);
    // Only the new-file row uses a missing folder chain, to check the modes of the folders made.
    const QString folder = original.isEmpty() ? QStringLiteral("neu/Zezovi-Vozaz/") : QString();
    if (!original.isEmpty()) {
        writeFile(original);
        // Set after writeFile, whose mode depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(path()).constData(), mode_t(originalMode)), 0);
    }
    const QString file = path(folder + QStringLiteral("Zevur-Ezaz.ini"));

    QVERIFY(IniStore().WriteIniValue(QStringLiteral("common"), key, value, file));
    QCOMPARE(modeOf(file), expectedMode);
    if (!folder.isEmpty()) {
        QCOMPARE(modeOf(path(QStringLiteral("neu"))), 0700);
        QCOMPARE(modeOf(path(QStringLiteral("neu/Zezovi-Vozaz"))), 0700);
    }
    QCOMPARE(IniStore().ReadIniValue(QStringLiteral("common"), key, {}, file), value);
}

// Files the settings must not come from: whoever could put them there
// could choose the site the password goes to. They read as empty, are never
// written, and nothing of them is followed, opened for long or held in memory.
void TestIniStore::fileLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state"); // IniStore::FileState

    QTest::newRow("link to a file") << "link" << int(IniStore::FileState::SymbolicLink);
    QTest::newRow("dangling link") << "dangling" << int(IniStore::FileState::SymbolicLink);
    QTest::newRow("FIFO without a writer") << "fifo" << int(IniStore::FileState::NotAFile);
    QTest::newRow("folder") << "folder" << int(IniStore::FileState::NotAFile);
    QTest::newRow("one byte above the limit") << "huge" << int(IniStore::FileState::TooLarge);
    QTest::newRow("file of another user") << "other" << int(IniStore::FileState::OtherOwner);
}

void TestIniStore::fileLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(int, state);
    const QByteArray planted("[common]\n0=FREMD\n");
    const QByteArray file = QFile::encodeName(path());
    // Both link rows make the path a symlink to fremd.ini, but only the first creates fremd.ini.
    if (kind == u"link" || kind == u"dangling") {
        if (kind == u"link")
            writeFile(planted, QStringLiteral("fremd.ini"));
        QVERIFY(QFile::link(path(QStringLiteral("fremd.ini")), path()));
    } else if (kind == u"fifo") {
        // A blocking open for reading would wait for a writer on this FIFO, so the test hangs if
        // the store opens it that way.
        QCOMPARE(::mkfifo(file.constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path()));
    } else if (kind == u"huge") {
        // Padded with newlines to exactly one byte above kMaxFileBytes.
        writeFile(planted + QByteArray(IniStore::kMaxFileBytes + 1 - planted.size(), '\n'));
    } else {
        if (!OtherUser::available())
            QSKIP("only root can give a file to another user");
        writeFile(planted);
        QVERIFY(OtherUser::giveToNobody(path()));
    }
    // Taken before the store runs, to check afterwards that nothing was replaced, written through
    // the link, grown or given to another owner.
    const QFileInfo before(path());

    IniStore ini;
    QCOMPARE(int(ini.IniFileState(path())), state);
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("0"), QStringLiteral("-"), path()),
             QStringLiteral("-"));
    QVERIFY(!ini.WriteIniValue(QStringLiteral("common"), QStringLiteral("0"), QStringLiteral("NEU"), path()));
    QVERIFY(!ini.RemoveIniValue(QStringLiteral("common"), QStringLiteral("0"), path()));

    const QFileInfo after(path());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.ownerId(), before.ownerId());
    // The link's target keeps its planted bytes; in the other rows no fremd.ini may appear.
    if (kind == u"link")
        QCOMPARE(readFile(QStringLiteral("fremd.ini")), planted);
    else
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("fremd.ini"))));
}

// The file is read by one open: the values stay what that reading found,
// however the file changes afterwards.
void TestIniStore::readOnce()
{
    writeFile("[common]\n0=ERST\n1=EINS\n");
    IniStore ini;
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("0"), {}, path()),
             QStringLiteral("ERST"));
    // The file is replaced by a FIFO, which a second open would block on.
    QVERIFY(QFile::remove(path()));
    QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);

    // Key 1 still comes from the first read's content, and the state stays Read.
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("1"), {}, path()),
             QStringLiteral("EINS"));
    QCOMPARE(ini.IniFileState(path()), IniStore::FileState::Read);
}

// A write goes only into the file that was read: one put in its place since
// (or where there was none) keeps its content and gets none of ours. What
// the user changed in the file itself stays.
void TestIniStore::writeOnlyIntoTheFileRead_data()
{
    QTest::addColumn<bool>("existedAtRead");
    QTest::addColumn<QString>("change"); // "swap", "edit in place"
    QTest::addColumn<bool>("written");

    QTest::newRow("file swapped") << true << "swap" << false;
    QTest::newRow("file made since") << false << "swap" << false;
    QTest::newRow("file removed since") << true << "remove" << false;
    QTest::newRow("file edited in place") << true << "edit in place" << true;
}

void TestIniStore::writeOnlyIntoTheFileRead()
{
    QFETCH(bool, existedAtRead);
    QFETCH(QString, change);
    QFETCH(bool, written);
    if (existedAtRead)
        writeFile("[common]\n0=EIGEN\n");
    IniStore ini;
    QCOMPARE(ini.ReadIniValue(QStringLiteral("common"), QStringLiteral("0"), QStringLiteral("-"), path()),
             existedAtRead ? QStringLiteral("EIGEN") : QStringLiteral("-"));

    QByteArray now;
    if (change == u"swap") {
        now = "[common]\n0=FREMD\n";
        writeFile(now, QStringLiteral("fremd.ini"));
        // rename puts a different file at the same path, so it is no longer the file the store
        // read.
        QVERIFY(::rename(QFile::encodeName(path(QStringLiteral("fremd.ini"))).constData(),
                         QFile::encodeName(path()).constData())
                == 0);
    } else if (change == u"remove") {
        QVERIFY(QFile::remove(path()));
        // The write must not recreate the removed file.
        now = "<missing>";
    } else {
        QFile file(path());
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("; Notiz\n"), 8);
        // The appended note stays after the new key, so the write merges into what is on disk now
        // rather than into the content read earlier.
        now = "[common]\n0=EIGEN\n2=NEU\n; Notiz\n"; // after the last key
    }

    QCOMPARE(ini.WriteIniValue(QStringLiteral("common"), QStringLiteral("2"), QStringLiteral("NEU"), path()),
             written);
    QCOMPARE(readFile(), now);
}

QTEST_GUILESS_MAIN(TestIniStore)
#include "tst_inistore.moc"
