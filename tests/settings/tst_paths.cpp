/*
 * Tests the settings path helpers: trailing separators, the program's own location, the per-user
 * config folder, the choice between an ini file beside the program or in the user's config folder,
 * and whether a folder counts as portable. Each data-driven test builds its situation in a fresh
 * QTemporaryDir, changing owners, groups, modes and links through POSIX calls, then calls the
 * helper once and compares the result. QStandardPaths test mode is switched on first so writable
 * locations point at test folders. Rows that need root or a particular group skip themselves
 * instead of failing.
 */
#include "settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// OwnPrivate asks for a group only the user is in; Shared asks for the "users" group, which is
// only returned for root.
enum class GroupKind { OwnPrivate, Shared };

// A group of the kind: the user's own private group, or "users", which
// others share (only root can give a folder a group it is not in). Nothing
// where there is none here.
std::optional<gid_t> groupOf(GroupKind kind)
{
    // getpwuid may return null; the OwnPrivate branch then gets no group and returns before user
    // is dereferenced.
    const struct passwd *user = ::getpwuid(::geteuid());
    if (kind == GroupKind::OwnPrivate) {
        const struct group *own = user ? ::getgrgid(user->pw_gid) : nullptr;
        // The primary group counts as private only if it bears the user's name and lists no
        // members; gr_mem is a null-terminated list, so a non-null first entry means the group has
        // listed members.
        if (!own || std::strcmp(own->gr_name, user->pw_name) != 0 || (own->gr_mem && own->gr_mem[0]))
            return std::nullopt;
        return user->pw_gid;
    }
    const struct group *users = ::getgrnam("users");
    // Without root, the chown in giveGroup would fail for a group the user is not in, so the
    // caller skips the row instead.
    if (!users || ::geteuid() != 0)
        return std::nullopt;
    return users->gr_gid;
}

bool giveGroup(const QString &folder, gid_t gid, mode_t mode)
{
    const QByteArray path = QFile::encodeName(folder);
    // uid_t(-1) keeps the owner and changes only the group. chmod runs after chown, so the
    // requested mode is the one that stays, and the result is true only if both calls succeed.
    return ::chown(path.constData(), uid_t(-1), gid) == 0 && ::chmod(path.constData(), mode) == 0;
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addTrailingBackslash_data();
    void addTrailingBackslash();
    void programLocation();
    void userConfigDirectory();
    void resolveIniPath_data();
    void resolveIniPath();
    void portableDirectory_data();
    void portableDirectory();
};

void TestPaths::initTestCase()
{
    // Redirects QStandardPaths to test locations, so the expected folder in userConfigDirectory
    // stays out of the real user profile.
    QStandardPaths::setTestModeEnabled(true);
}

void TestPaths::addTrailingBackslash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString sep = QDir::separator();
    // An empty path yields just the separator.
    QTest::newRow("empty") << QString() << sep;
    QTest::newRow("folder") << QStringLiteral("/opt/zevur") << QStringLiteral("/opt/zevur") + sep;
    QTest::newRow("already ends with one") << QStringLiteral("/opt/zevur") + sep
                                           << QStringLiteral("/opt/zevur") + sep;
    // The root keeps its single separator rather than gaining a second.
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
}

void TestPaths::addTrailingBackslash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddTrailingBackslash(path), expected);
}

void TestPaths::programLocation()
{
    const QString exe = ExePath();
    QVERIFY(QFileInfo(exe).isAbsolute());
    // ExePath must already be canonical, with links resolved, once separators are normalised.
    QCOMPARE(QFileInfo(exe).canonicalFilePath(), QDir::fromNativeSeparators(exe));
    QCOMPARE(QFileInfo(exe).fileName(), QStringLiteral("tst_paths"));
    // Because of the trailing separator, appending the file name, as the next check does, yields
    // the executable itself.
    QVERIFY(AppDirectory().endsWith(QDir::separator()));
    QCOMPARE(QFileInfo(AppDirectory() + QStringLiteral("tst_paths")).canonicalFilePath(),
             QFileInfo(exe).canonicalFilePath());
}

void TestPaths::userConfigDirectory()
{
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Zezovi-Vozaz/");
    QCOMPARE(QDir::fromNativeSeparators(UserConfigDirectory()), expected);
}

void TestPaths::resolveIniPath_data()
{
    QTest::addColumn<QString>("situation");
    // True when the ini file is expected in the program folder, false when it is expected in the
    // user's config folder.
    QTest::addColumn<bool>("besideProgram");

    QTest::newRow("writable program folder") << "writable" << true;
    QTest::newRow("program folder without trailing separator") << "no-separator" << true;
    QTest::newRow("file already there") << "file-there" << true;
    QTest::newRow("read-only program folder") << "read-only" << false;
    QTest::newRow("folder of another user") << "other-folder" << false;
    QTest::newRow("file of another user") << "other-file" << false;
    QTest::newRow("installed program") << "installed" << false;
    QTest::newRow("installed program, file already there") << "installed-file" << false;
    QTest::newRow("folder others can write to") << "open-folder" << false;
    QTest::newRow("folder of a shared group") << "group-folder" << false;
    QTest::newRow("folder of the user's own group") << "own-group" << true;
    QTest::newRow("link to a file of the user") << "link-file" << false;
}

void TestPaths::resolveIniPath()
{
    QFETCH(QString, situation);
    QFETCH(bool, besideProgram);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString appDir = dir.path() + u'/';
    // userDir is only a path inside the temporary folder; it is not created here.
    const QString userDir = dir.filePath(QStringLiteral("config/Zezovi-Vozaz/"));

    // Without the slash, ResolveIniPath must add the separator itself, which is why the expected
    // path below goes through AddTrailingBackslash.
    if (situation == u"no-separator")
        appDir.chop(1);
    if (situation == u"file-there") {
        QFile file(appDir + kIniFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (situation == u"read-only") {
        // Permissions do not hold back root; a folder of the proc file
        // system is read-only for everyone.
        if (geteuid() == 0)
            appDir = QStringLiteral("/proc/%1/").arg(getpid());
        else
            QVERIFY(QFile::setPermissions(appDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Makes sure the setup really is unwritable before the helper is judged on it.
        QVERIFY(!IsDirectoryWritable(appDir));
    }

    QStringList prefixes = InstallPrefixes();
    // Installed rows add the temporary folder to the real prefixes, so appDir, its bin subfolder,
    // lies below a prefix.
    if (situation.startsWith(u"installed")) {
        // As root would install it: root can write there, the folder is its own.
        prefixes.append(dir.path());
        appDir = dir.filePath(QStringLiteral("bin/"));
        QVERIFY(QDir().mkpath(appDir));
    }
    if (situation == u"installed-file") {
        QFile file(appDir + kIniFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (situation.startsWith(u"other")) {
        // Another user's settings, in a folder this user could write to.
        if (geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QFile file(appDir + kIniFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // other-folder hands the program folder to uid and gid 65534, other-file only the ini file
        // placed in it.
        const QByteArray target = QFile::encodeName(situation == u"other-folder" ? appDir : file.fileName());
        QCOMPARE(::chown(target.constData(), 65534, 65534), 0); // nobody
    }

    if (situation == u"own-group" || situation == u"group-folder") {
        const std::optional<gid_t> group =
            groupOf(situation == u"own-group" ? GroupKind::OwnPrivate : GroupKind::Shared);
        if (!group)
            QSKIP("no such group for this user here");
        // Mode 0770 lets the group write to the temporary folder, which is appDir for these rows.
        QVERIFY(giveGroup(dir.path(), *group, 0770));
    }
    // Covers open-folder and group-folder only. own-group does not end with -folder, so it gets no
    // planted file and its ini file is expected beside the program.
    if (situation.endsWith(u"-folder") && !situation.startsWith(u"other")) {
        // Planted files of others would become the settings: the user's own file is used.
        if (situation == u"open-folder")
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        QFile file(appDir + kIniFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (situation == u"link-file") {
        QFile file(dir.filePath(QStringLiteral("download.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The ini name beside the program becomes a symlink to a file the user owns; both entries
        // are counted at the end.
        QVERIFY(QFile::link(file.fileName(), appDir + kIniFileName));
    }

    // ResolveIniPath must overwrite this marker, because every row expects either the folder-open
    // text or an empty string.
    QString notice = QStringLiteral("<unchanged>");
    const QString resolved = ResolveIniPath(appDir, userDir, prefixes, &notice);
    // Restores the owner's permissions before any comparison can fail, so the folder can still be
    // listed and QTemporaryDir can remove it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
    QCOMPARE(resolved, besideProgram ? AddTrailingBackslash(appDir) + kIniFileName
                                     : userDir + kIniFileName);
    const bool openFolder = situation == u"open-folder" || situation == u"group-folder";
    // Only folders that others or a shared group can write to produce a notice, and it names the
    // user-folder ini path chosen instead.
    QCOMPARE(notice, openFolder ? kFolderOpenToOthersText.toString().arg(userDir + kIniFileName)
                                : QString());
    const bool fileMade = situation == u"file-there" || situation.startsWith(u"other")
        || openFolder;
    // Counts the files expected directly in the temporary folder: the planted ini file where one
    // was made, and both target and link for link-file. Installed rows write into bin, so nothing
    // is counted for them.
    const int filesMade = situation == u"link-file" ? 2 : fileMade ? 1 : 0;
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             filesMade); // the probe leaves nothing behind
}

// Whole path components decide what lies below an install prefix, and the
// folder itself is looked at, never what a link to it leads to.
void TestPaths::portableDirectory_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("portable");

    // inst2 begins with the text inst but is not below it, so it counts as the user's own folder.
    QTest::newRow("own folder") << "inst2" << 0755 << true;
    QTest::newRow("the prefix itself") << "inst" << 0755 << false;
    QTest::newRow("below the prefix") << "inst/bin" << 0755 << false;
    QTest::newRow("a shared group may write") << "inst2" << 0775 << false;
    // -0775 means 0775 with the user's own private group, so group write is allowed here, unlike
    // the shared-group row above.
    QTest::newRow("the user's own group may write") << "inst2" << -0775 << true;
    QTest::newRow("others may write") << "inst2" << 0757 << false;
    // The sticky bit does not save a folder that everyone may write to.
    QTest::newRow("sticky, others may write") << "inst2" << 01777 << false;
    QTest::newRow("link to an own folder") << "link" << 0755 << false;
    QTest::newRow("missing") << "none" << 0755 << false;
}

void TestPaths::portableDirectory()
{
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(bool, portable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("inst/bin"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("inst2"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("inst2")), dir.filePath(QStringLiteral("link"))));
    // A negative mode: the folder's group is the user's own private one;
    // group-writable modes otherwise get a group the user shares.
    const mode_t bits = mode_t(std::abs(mode));
    // link and none are left untouched: a chmod through the link would change inst2, and none does
    // not exist.
    if (folder != u"link" && folder != u"none") {
        if (bits & S_IWGRP) {
            const std::optional<gid_t> group =
                groupOf(mode < 0 ? GroupKind::OwnPrivate : GroupKind::Shared);
            if (!group)
                QSKIP("no such group for this user here");
            QVERIFY(giveGroup(dir.filePath(folder), *group, bits));
        } else
            QCOMPARE(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), bits), 0);
    }

    // Only inst is a prefix here, not InstallPrefixes, so the results do not depend on the
    // machine.
    const QStringList prefixes{dir.filePath(QStringLiteral("inst"))};
    QCOMPARE(IsPortableDirectory(dir.filePath(folder), prefixes), portable);
    // The answer must be the same with and without a trailing slash.
    QCOMPARE(IsPortableDirectory(dir.filePath(folder) + u'/', prefixes), portable);
}

// Runs every private slot in order, with initTestCase first.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
