#include "desktop/autostartentry_linux.h"

#include "common/safefile.h"
#include "desktop/buildsettings.h"
#include "desktop/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kComment = QStringLiteral("Prüft beim Anmelden den Traffic der Website");

QString defaultConfigHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

LinuxAutostartEntry::LinuxAutostartEntry(QString configHome)
    : m_configHome(configHome.isEmpty() ? defaultConfigHome() : std::move(configHome))
{
}

QString LinuxAutostartEntry::autostartDirectory() const
{
    return m_configHome + QStringLiteral("/autostart");
}

QString LinuxAutostartEntry::entryPath() const
{
    return autostartDirectory() + QLatin1Char('/') + kProgramTitle + QStringLiteral(".desktop");
}

// An entry with Hidden=true is, by the autostart rules, a deleted one.
bool LinuxAutostartEntry::exists()
{
    const QString path = entryPath();
    return QFileInfo(path).isFile()
        && ReadDesktopEntryValue(path, QStringLiteral("Hidden")) != QLatin1String("true");
}

// The file is written beside the old one and renamed over it, so a failed
// write never leaves half an entry, and an entry that is a link is replaced,
// not followed.
AutostartEntry::WriteResult LinuxAutostartEntry::set(const QString &program,
                                                     const QStringList &arguments)
{
    const std::optional<QStringList> command = AutostartExecCommand(QStringList{program} + arguments);
    if (!command)
        return {false, QStringLiteral("the program's path holds a backslash, which no Exec line "
                                      "names alike for every reader")};
    if (!MakePrivatePath(autostartDirectory()))
        return {false, QStringLiteral("the folder cannot be made: ") + autostartDirectory()};
    const QString path = entryPath();
    QString reason;
    const bool written = ReplaceFile(path, desktopEntry(kProgramTitle, *command),
                                     RegularFilePermissions(path).value_or(kPrivateFileMode),
                                     &reason);
    return {written, reason};
}

void LinuxAutostartEntry::remove()
{
    QFile::remove(entryPath());
}

QString LinuxAutostartEntry::location() const
{
    return entryPath();
}

// Two readers of the entry matter: GLib (and desktops that follow it) and
// the systemd autostart generator. The generator checks that the program
// named by Exec exists without reading "%%" back as "%", so a program whose
// path holds a "%" is started through the shell, where the path is a mere
// argument. Inside quotes the generator reads a backslash once more than
// GLib, and outside quotes it refuses one: no Exec line gives both the same
// path, so such a path is refused rather than written for one of them.
std::optional<QStringList> AutostartExecCommand(const QStringList &command)
{
    if (command.isEmpty() || command.constFirst().contains(u'\\'))
        return std::nullopt;
    if (!command.constFirst().contains(u'%'))
        return command;
    return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" \"$@\"")}
        + command;
}

QByteArray LinuxAutostartEntry::desktopEntry(const QString &name, const QStringList &command)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=%2\n"
                                        "Icon=%3\n"
                                        "Exec=%4\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(EscapeDesktopString(name), EscapeDesktopString(kComment),
                                  kApplicationId, EscapeDesktopString(DesktopExecValue(command)));
    return text.toUtf8();
}

std::unique_ptr<AutostartEntry> CreatePlatformAutostartEntry()
{
    return std::make_unique<LinuxAutostartEntry>();
}
