/*
 * Checks that a save which fails because the file system is full leaves the earlier file byte for
 * byte as it was, and leaves no extra file in its folder. It covers both the INI settings store
 * and the Linux autostart entry. Each row first writes a known file (or only its folder) and
 * records its bytes. It then fills every free block with a filler file, tries the save, and
 * compares. The file system root comes from ZEVUR_SMALL_FS, and init and cleanup wipe and remake
 * it so each row starts with free space again.
 */
#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "desktop/autostartentry_linux.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as "<missing>", so comparing before and after also catches a
// file that was created or lost.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Takes every free block of the file system the path lies on.
bool fillUp(const QString &path)
{
    // O_EXCL makes this fail if a filler is already there, rather than reusing a file that is only
    // partly full.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'x');
    // Small blocks take even the last partial space; the loop ends when write returns 0 or -1.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // Only ENOSPC counts as full, so a filler that stopped for any other reason fails the test
    // instead of passing it vacuously.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace

// Saving on a full disk: the write fails only when the data reaches the disk,
// after the new file was opened and written to a buffer. The old file must
// stay whole and the caller must hear of the failure.
class TestFullFileSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

private:
    // Every path a row touches lies under this root, so the filler takes the space those saves
    // need.
    QString m_root;
};

void TestFullFileSystem::initTestCase()
{
    m_root = qEnvironmentVariable("ZEVUR_SMALL_FS");
    if (m_root.isEmpty())
        QSKIP("needs a small file system of its own: run through with-small-filesystem.sh");
}

void TestFullFileSystem::init()
{
    // Also removes the filler of the previous row, freeing the space again.
    QDir(m_root).removeRecursively();
    QVERIFY(QDir().mkpath(m_root));
}

void TestFullFileSystem::cleanup()
{
    QDir(m_root).removeRecursively();
    QDir().mkpath(m_root);
}

void TestFullFileSystem::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existsBefore");
    QTest::newRow("INI field") << "ini" << true;
    QTest::newRow("autostart entry replaced") << "entry" << true;
    // Only the folder exists here, so after the failed save that folder must hold no file at all.
    QTest::newRow("autostart entry made") << "entry" << false;
}

void TestFullFileSystem::failedSaveKeepsOldFile()
{
    QFETCH(QString, file);
    QFETCH(bool, existsBefore);
    MemorySecretStore secrets;
    FixedClock clock{1234.5};
    IniStore ini;
    const QString iniPath = m_root + QStringLiteral("/Programm/Zevur-Ezaz.ini");
    FieldStore fields(ini, secrets, clock, iniPath);
    LinuxAutostartEntry autostartEntry(m_root + QStringLiteral("/config"));
    const QString entry = autostartEntry.entryPath();
    const QString path = file == u"ini" ? iniPath : entry;

    if (file == u"ini") {
        // Three fields give the INI file real content before the disk is filled.
        for (int index = 0; index < 3; ++index)
            QVERIFY(fields.SaveField(index, QStringLiteral("www.example.org")).saved);
    } else if (existsBefore) {
        // A different program path than the later save, so a replacement that got through would
        // change the bytes.
        QVERIFY(autostartEntry.set(QStringLiteral("/alt/z"), {QStringLiteral("/AUTOSTART")}).written);
    } else {
        QVERIFY(QDir().mkpath(autostartEntry.autostartDirectory()));
    }
    const QByteArray before = readFile(path);
    // Filled only after the old bytes are read, since reading needs no space but the later save
    // does.
    QVERIFY(fillUp(m_root + QStringLiteral("/filler")));

    if (file == u"ini") {
        const FieldStore::SaveOutcome saved = fields.SaveField(DomainField, QStringLiteral("www.example.com"));
        QVERIFY(!saved.saved);
        QCOMPARE(saved.statusText,
                 QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") + iniPath);
    } else {
        QVERIFY(!autostartEntry
                     .set(QStringLiteral("/opt/zevur-ezaz/bin/zevur-ezaz"),
                          {QStringLiteral("/AUTOSTART")})
                     .written);
    }

    QCOMPARE(readFile(path), before);
    // Hidden files are counted too, so a leftover temporary file of the save fails the check.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(),
             existsBefore ? 1 : 0); // no new file left behind, no temporary one either
}

QTEST_GUILESS_MAIN(TestFullFileSystem)
#include "tst_fullfilesystem.moc"
