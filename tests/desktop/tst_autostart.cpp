#include "common/tristatebox.h"
#include "desktop/autostart.h"
#include "desktop/autostartentry_linux.h"
#include "desktop/buildsettings.h"
#include "desktop/desktopentry.h"
#include "support/recordingtristatebox.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <unistd.h>

namespace {

const QString kExePath = QStringLiteral("/opt/zevur-ezaz/bin/zevur-ezaz");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The environment of a started script that notes its arguments in argvFile.
QProcessEnvironment argvEnvironment(const QString &argvFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ARGV_FILE"), argvFile);
    return environment;
}

// Starts the desktop entry as GLib-based desktops do at login.
bool launchWithGio(const QString &gio, const QString &entry, const QProcessEnvironment &environment)
{
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.start(gio, {QStringLiteral("launch"), entry});
    return launch.waitForFinished() && launch.exitStatus() == QProcess::NormalExit
        && launch.exitCode() == 0;
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Every file below a directory with its contents, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readFile(path));
    }
    return files;
}

// A Startup folder as Windows has one, over the real Linux entry: the
// routine's part of replacing the shortcut (what the user is told, the box,
// the entry written after) is the same everywhere; finding and deleting the
// file itself is tested on the Windows side under Wine.
class EntryWithStartupFolder : public LinuxAutostartEntry {
public:
    QString startupShortcut() override { return shortcut; }
    ShortcutRemoval removeStartupShortcut(const QString &path) override
    {
        removed.append(path);
        return removal;
    }

    QString shortcut; // empty: none in the folder
    ShortcutRemoval removal{true, true};
    QStringList removed;
};

const QString kShortcut = QStringLiteral(
    "C:\\Users\\Anna\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Zevur-Ezaz.lnk");

} // namespace

class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noEntryNoShortcut();
    void entryPresentIsLeftUntouched();
    void hiddenEntryCountsAsAbsent();
    void shortcutIsReplaced();
    void undeletableShortcut_data();
    void undeletableShortcut();
    void lnkFileLeftAlone();
    void movedProgramRewritten();
    void clicksBeforeStartupChangeNothing();
    void toggleWritesAndRemoves_data();
    void toggleWritesAndRemoves();
    void failedWriteUnticksBox_data();
    void failedWriteUnticksBox();
    void systemEntryUntouched();
    void linkedEntryIsReplaced_data();
    void linkedEntryIsReplaced();
    void execLine_data();
    void execLine();
    void emptyArgumentKeepsItsPlace();
    void readersStartThisProgram_data();
    void readersStartThisProgram();
    void backslashInPathRefused();

private:
    QString autostartDir() const { return m_temp->path() + QStringLiteral("/config/autostart"); }
    QString entryPath() const { return autostartDir() + QStringLiteral("/Zevur-Ezaz.desktop"); }
    // Sets up box, store and autostart for a program at exePath and runs the start-up.
    void start(const QString &exePath = kExePath);
    QStringList entryCommand() const;

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<EntryWithStartupFolder> m_entry;
    std::unique_ptr<Autostart> m_autostart;
    RecordingMessageBoxes m_boxes;
    RecordingTriStateBox m_box;
    QStringList m_failures; // what ToggleAutostart gave for the status line
};

void TestAutostart::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    qputenv("HOME", QFile::encodeName(m_temp->path() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->path() + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_temp->path() + QStringLiteral("/xdg")));
    m_entry = std::make_unique<EntryWithStartupFolder>();
    m_boxes = RecordingMessageBoxes();
    m_box = RecordingTriStateBox();
    m_failures.clear();
}

void TestAutostart::cleanup()
{
    m_autostart.reset();
    m_entry.reset();
    if (m_temp)
        QFile::setPermissions(autostartDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
    m_temp.reset();
}

void TestAutostart::start(const QString &exePath)
{
    m_autostart = std::make_unique<Autostart>(*m_entry, m_boxes, exePath);
    m_box.onClick = [this] {
        const QString failure = m_autostart->ToggleAutostart(m_box);
        if (!failure.isEmpty())
            m_failures.append(failure);
    };
    m_autostart->CheckAutostartEntry(m_box);
}

QStringList TestAutostart::entryCommand() const
{
    return SplitDesktopExecValue(ReadDesktopEntryValue(entryPath(), QStringLiteral("Exec")));
}

void TestAutostart::noEntryNoShortcut()
{
    start();
    QCOMPARE(m_box.value(), 0);
    QCOMPARE(m_box.tag(), QStringLiteral("OK"));
    QVERIFY(snapshot(m_temp->path()).isEmpty());
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestAutostart::entryPresentIsLeftUntouched()
{
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Zevur-Ezaz\n"
                             "Exec=/somewhere/else /AUTOSTART\n";
    writeFile(entryPath(), entry);
    start();
    QCOMPARE(m_box.value(), 1);
    QCOMPARE(m_box.tag(), QStringLiteral("OK"));
    QCOMPARE(readFile(entryPath()), entry);
}

// A desktop's own autostart settings switch an entry off with Hidden=true.
void TestAutostart::hiddenEntryCountsAsAbsent()
{
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nName=Zevur-Ezaz\n"
                           "Exec=/somewhere/else /AUTOSTART\nHidden=true\n");
    start();
    QCOMPARE(m_box.value(), 0);
    m_box.setValue(1);
    QCOMPARE(entryCommand(), (QStringList{kExePath, QStringLiteral("/AUTOSTART")}));
    QVERIFY(!readFile(entryPath()).contains("Hidden"));
}

void TestAutostart::shortcutIsReplaced()
{
    m_entry->shortcut = kShortcut;

    start();

    QCOMPARE(m_entry->removed, QStringList{kShortcut});
    QCOMPARE(m_box.value(), 1);
    QCOMPARE(m_box.tag(), QStringLiteral("OK"));
    QCOMPARE(entryCommand(), (QStringList{kExePath, QStringLiteral("/AUTOSTART")}));
    QVERIFY(m_boxes.shown.isEmpty());
    // Written beside and renamed: no temporary file is left behind.
    QCOMPARE(QDir(autostartDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Zevur-Ezaz.desktop")});
}

// The user is told of each step that failed, with the full path, and the
// routine still goes on: the box is ticked and the entry written.
void TestAutostart::undeletableShortcut_data()
{
    QTest::addColumn<bool>("attributesReset");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("attributes stay")
        << false << true << QStringList{QStringLiteral("Attribute nicht löschbar: ") + kShortcut};
    QTest::newRow("file stays")
        << true << false << QStringList{QStringLiteral("Datei nicht löschbar: ") + kShortcut};
    QTest::newRow("both")
        << false << false
        << QStringList{QStringLiteral("Attribute nicht löschbar: ") + kShortcut,
                       QStringLiteral("Datei nicht löschbar: ") + kShortcut};
}

void TestAutostart::undeletableShortcut()
{
    QFETCH(bool, attributesReset);
    QFETCH(bool, deleted);
    QFETCH(QStringList, told);
    m_entry->shortcut = kShortcut;
    m_entry->removal = {attributesReset, deleted};

    start();

    QStringList texts;
    for (const RecordingMessageBoxes::Shown &shown : m_boxes.shown) {
        texts.append(shown.text);
        QCOMPARE(shown.icon, MessageBoxes::Icon::Information);
        QCOMPARE(shown.buttons, MessageBoxes::Buttons::Ok);
    }
    QCOMPARE(texts, told);
    QCOMPARE(m_box.value(), 1);
    QCOMPARE(m_box.tag(), QStringLiteral("OK"));
    QCOMPARE(entryCommand(), (QStringList{kExePath, QStringLiteral("/AUTOSTART")}));
}

// Linux has no Startup folder: a file of the shortcut's name in the
// autostart directory is no shortcut of the program and stays.
void TestAutostart::lnkFileLeftAlone()
{
    LinuxAutostartEntry linuxEntry;
    const QString lnk = autostartDir() + QStringLiteral("/Zevur-Ezaz.lnk");
    writeFile(lnk, "shortcut");
    QCOMPARE(linuxEntry.startupShortcut(), QString());

    start();

    QVERIFY(QFileInfo::exists(lnk));
    QCOMPARE(m_box.value(), 0);
    QVERIFY(!QFileInfo::exists(entryPath()));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestAutostart::movedProgramRewritten()
{
    start(QStringLiteral("/old/place/zevur-ezaz"));
    m_box.setValue(1);
    QCOMPARE(entryCommand().value(0), QStringLiteral("/old/place/zevur-ezaz"));

    m_box = RecordingTriStateBox();
    start(kExePath);
    QCOMPARE(m_box.value(), 1);
    QCOMPARE(entryCommand().value(0), QStringLiteral("/old/place/zevur-ezaz"));

    m_box.setValue(0);
    QVERIFY(!QFileInfo::exists(entryPath()));
    m_box.setValue(1);
    QCOMPARE(entryCommand(), (QStringList{kExePath, QStringLiteral("/AUTOSTART")}));
}

// Without the marker a click (the start-up setting of the box) writes nothing.
void TestAutostart::clicksBeforeStartupChangeNothing()
{
    m_autostart = std::make_unique<Autostart>(*m_entry, m_boxes, kExePath);
    m_box.onClick = [this] { m_autostart->ToggleAutostart(m_box); };
    m_box.setValue(1);
    QVERIFY(!QFileInfo::exists(entryPath()));

    writeFile(entryPath(), "[Desktop Entry]\nExec=/x\n");
    m_box.setValue(0);
    QVERIFY(QFileInfo::exists(entryPath()));
}

void TestAutostart::toggleWritesAndRemoves_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("checked") << 1;
    QTest::newRow("grayed") << 2;
}

void TestAutostart::toggleWritesAndRemoves()
{
    QFETCH(int, value);
    start();
    m_box.setValue(value);
    QVERIFY(QFileInfo::exists(entryPath()));
    QVERIFY(m_entry->exists());
    m_box.setValue(0);
    QVERIFY(!QFileInfo::exists(entryPath()));
    QVERIFY(!m_entry->exists());
}

// An entry that cannot be written leaves the box unticked and says where; the
// untick raises the click handler again, which must neither report twice nor
// delete anything (a switched-off entry may be deleted, just not overwritten).
void TestAutostart::failedWriteUnticksBox_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("configuration folder is a file") << QStringLiteral("config file");
    QTest::newRow("autostart folder is read-only") << QStringLiteral("read-only folder");
    QTest::newRow("switched-off entry is read-only") << QStringLiteral("read-only entry");
}

void TestAutostart::failedWriteUnticksBox()
{
    QFETCH(QString, obstacle);
    if (obstacle == QLatin1String("config file")) {
        writeFile(m_temp->path() + QStringLiteral("/config"), "not a folder");
    } else if (geteuid() == 0) {
        QSKIP("permissions do not bind root");
    } else if (obstacle == QLatin1String("read-only folder")) {
        QVERIFY(QDir().mkpath(autostartDir()));
        QVERIFY(QFile::setPermissions(autostartDir(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        writeFile(entryPath(), "[Desktop Entry]\nExec=/x /AUTOSTART\nHidden=true\n");
        QVERIFY(QFile::setPermissions(entryPath(), QFileDevice::ReadOwner));
    }
    start();
    QCOMPARE(m_box.value(), 0);
    const auto before = snapshot(m_temp->path());

    m_box.setValue(1); // the user ticks "Auto&start"

    QCOMPARE(m_box.value(), 0);
    QCOMPARE(m_box.tag(), QStringLiteral("OK"));
    QCOMPARE(m_failures,
             QStringList{QStringLiteral("Autostart-Eintrag konnte nicht geschrieben werden: ")
                         + entryPath()});
    QCOMPARE(snapshot(m_temp->path()), before);
    QVERIFY(m_boxes.shown.isEmpty());
}

// The system's autostart directories are neither read nor written: an entry
// there does not tick the box, and ticking and unticking touch only the
// user's own entry.
void TestAutostart::systemEntryUntouched()
{
    writeFile(m_temp->path() + QStringLiteral("/xdg/autostart/Zevur-Ezaz.desktop"),
              "[Desktop Entry]\nExec=/usr/bin/zevur-ezaz /AUTOSTART\n");
    const auto before = snapshot(m_temp->path());

    start();
    QCOMPARE(m_box.value(), 0);
    QCOMPARE(snapshot(m_temp->path()), before);

    m_box.setValue(1);
    QVERIFY(QFileInfo::exists(entryPath()));
    m_box.setValue(0);
    QCOMPARE(snapshot(m_temp->path()), before);
}

// An entry that is a link (a dotfiles repository, another program's entry) is
// replaced by the program's own; the file it points to is not written.
void TestAutostart::linkedEntryIsReplaced_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file") << true;
    QTest::newRow("dangling link") << false;
}

void TestAutostart::linkedEntryIsReplaced()
{
    QFETCH(bool, targetExists);
    const QString target = m_temp->path() + QStringLiteral("/fremd.desktop");
    const QByteArray foreign("[Desktop Entry]\nType=Application\nName=Fremd\nExec=/usr/bin/fremd\nHidden=true\n");
    if (targetExists)
        writeFile(target, foreign);
    QVERIFY(QDir().mkpath(autostartDir()));
    QVERIFY(QFile::link(target, entryPath()));
    start();

    m_box.setValue(1);

    QVERIFY(m_failures.isEmpty());
    QVERIFY(!QFileInfo(entryPath()).isSymLink());
    QCOMPARE(entryCommand(), (QStringList{kExePath, QStringLiteral("/AUTOSTART")}));
    QCOMPARE(readFile(target), targetExists ? foreign : QByteArray());
    QCOMPARE(QFileInfo::exists(target), targetExists);
}

// The Exec line as the file holds it: the program always quoted; ", `, $ and
// \ escaped inside the quotes, and the backslashes once more for the file.
void TestAutostart::execLine_data()
{
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("execLine");
    QTest::addColumn<bool>("throughShell");

    QTest::newRow("plain") << QStringLiteral("/usr/bin/zevur-ezaz")
                           << QStringLiteral("Exec=\"/usr/bin/zevur-ezaz\" /AUTOSTART") << false;
    QTest::newRow("blanks and parentheses")
        << QStringLiteral("/home/anna/Meine Programme (x86)/zevur-ezaz")
        << QStringLiteral("Exec=\"/home/anna/Meine Programme (x86)/zevur-ezaz\" /AUTOSTART")
        << false;
    QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/zevur-ezaz")
                            << QStringLiteral("Exec=\"/opt/\\\\$HOME/zevur-ezaz\" /AUTOSTART")
                            << false;
    QTest::newRow("quote") << QStringLiteral("/opt/a\"b c/zevur-ezaz")
                           << QStringLiteral("Exec=\"/opt/a\\\\\"b c/zevur-ezaz\" /AUTOSTART")
                           << false;
    QTest::newRow("backtick") << QStringLiteral("/opt/`x`/zevur-ezaz")
                              << QStringLiteral("Exec=\"/opt/\\\\`x\\\\`/zevur-ezaz\" /AUTOSTART")
                              << false;
    QTest::newRow("percent: through the shell")
        << QStringLiteral("/opt/100% sicher/zevur-ezaz")
        << QStringLiteral("Exec=\"/bin/sh\" -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" "
                          "\"/opt/100%% sicher/zevur-ezaz\" /AUTOSTART")
        << true;
}

void TestAutostart::execLine()
{
    QFETCH(QString, exePath);
    QFETCH(QString, execLine);
    QFETCH(bool, throughShell);
    start(exePath);
    m_box.setValue(1);

    const QStringList lines = QString::fromUtf8(readFile(entryPath())).split(u'\n');
    QVERIFY(lines.contains(execLine));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Zevur-Ezaz")));
    // The theme icon the package installs.
    QVERIFY(lines.contains(QStringLiteral("Icon=") + kApplicationId));
    QStringList expected{exePath, QStringLiteral("/AUTOSTART")};
    if (throughShell)
        expected = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                               QStringLiteral("exec \"$0\" \"$@\"")}
            + expected;
    QCOMPARE(entryCommand(), expected);

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
    QProcess validate;
    validate.start(validator, {entryPath()});
    QVERIFY(validate.waitForFinished());
    const QByteArray output = validate.readAllStandardOutput() + validate.readAllStandardError();
    QVERIFY2(validate.exitCode() == 0 && !output.contains("error"), output.constData());
}

// An empty argument is a word of its own, also for GLib, which reads the
// entry at login: unquoted it would vanish and shift the rest.
void TestAutostart::emptyArgumentKeepsItsPlace()
{
    const QString program = m_temp->path() + QStringLiteral("/zeige-argumente");
    const QString argvFile = m_temp->path() + QStringLiteral("/argv.txt");
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ARGV_FILE\"\n");
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner));
    const QStringList arguments{program, QString(), QStringLiteral("/AUTOSTART")};
    const QString exec = DesktopExecValue(arguments);
    QCOMPARE(SplitDesktopExecValue(exec), arguments);
    const QString entry = m_temp->path() + QStringLiteral("/leer.desktop");
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Leer\nExec=" + exec.toUtf8() + "\n");

    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio is not installed (libglib2.0-bin)");
    QVERIFY(launchWithGio(gio, entry, argvEnvironment(argvFile)));
    QTRY_COMPARE(readFile(argvFile), QByteArray("2\n\n/AUTOSTART\n"));
}

// The readers of the entry: GLib launches it (gio launch) and must start
// this program with /AUTOSTART, however odd the folder it sits in; the
// systemd autostart generator must turn it into a unit.
void TestAutostart::readersStartThisProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("blanks and parentheses") << QStringLiteral("Meine Programme (x86)");
    QTest::newRow("quote, dollar, backtick") << QStringLiteral("a\"b $HOME `x`");
    QTest::newRow("percent") << QStringLiteral("100% sicher");
}

void TestAutostart::readersStartThisProgram()
{
    QFETCH(QString, folder);
    // The program is a script that notes how it was started.
    const QString programDir = m_temp->path() + u'/' + folder;
    const QString program = programDir + QStringLiteral("/zevur-ezaz");
    const QString argvFile = m_temp->path() + QStringLiteral("/argv.txt");
    QVERIFY(QDir().mkpath(programDir));
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ARGV_FILE\"\n");
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner));
    start(program);
    m_box.setValue(1);
    QVERIFY(QFile::exists(entryPath()));
    const QByteArray expected = QFile::encodeName(program) + "\n/AUTOSTART\n";

    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio is not installed (libglib2.0-bin)");
    const QProcessEnvironment environment = argvEnvironment(argvFile);
    QVERIFY(launchWithGio(gio, entryPath(), environment));
    QTRY_COMPARE(readFile(argvFile), expected);

    const QString generator = QStringLiteral("/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    if (!QFileInfo(generator).isExecutable())
        QSKIP("the systemd autostart generator is not installed (systemd)");
    const QString units = m_temp->path() + QStringLiteral("/units");
    QVERIFY(QDir().mkpath(units));
    QProcess generate;
    generate.setProcessEnvironment(environment);
    generate.start(generator, {units, units, units});
    QVERIFY(generate.waitForFinished());
    QCOMPARE(generate.exitCode(), 0);
    const QString unit = units + QStringLiteral("/app-Zevur\\x2dEzaz@autostart.service");
    // A unit is what the generator makes of an entry whose program it finds
    // and whose Exec line it can read; otherwise it skips the entry.
    QVERIFY2(QFile::exists(unit), "the generator skipped the entry");
    QVERIFY(readFile(unit).contains("ExecStart="));
}

// A backslash in the program's path cannot be written so that every reader
// finds the program: nothing is written, the box goes back and says why.
void TestAutostart::backslashInPathRefused()
{
    start(QStringLiteral("/opt/a\\b/zevur-ezaz"));
    m_box.setValue(1);
    QCOMPARE(m_box.value(), 0);
    QVERIFY(!QFile::exists(entryPath()));
    QCOMPARE(m_failures,
             QStringList{QStringLiteral("Autostart-Eintrag konnte nicht geschrieben werden: ")
                         + entryPath()});
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
