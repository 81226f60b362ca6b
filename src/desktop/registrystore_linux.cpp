#include "desktop/registrystore_linux.h"

#include "common/safefile.h"
#include "desktop/commandline.h"
#include "desktop/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kShellFoldersKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString kStartupFolder = QStringLiteral("Startup");
const QString kIconName = QStringLiteral("zevur-ezaz");
const QString kComment = QStringLiteral("Prüft beim Anmelden den Traffic der Website");

QString defaultConfigHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

LinuxRegistryStore::LinuxRegistryStore(QString configHome)
    : m_configHome(configHome.isEmpty() ? defaultConfigHome() : std::move(configHome))
{
}

// Key paths compare without regard to case, as in the registry.
LinuxRegistryStore::Key LinuxRegistryStore::keyOf(Root root, const QString &keyPath)
{
    if (root != Root::CurrentUser)
        return Key::Other;
    if (keyPath.compare(kRunKey, Qt::CaseInsensitive) == 0)
        return Key::Run;
    if (keyPath.compare(kShellFoldersKey, Qt::CaseInsensitive) == 0)
        return Key::ShellFolders;
    return Key::Other;
}

QString LinuxRegistryStore::autostartDirectory() const
{
    return m_configHome + QStringLiteral("/autostart");
}

QString LinuxRegistryStore::entryPath(const QString &valueName) const
{
    if (valueName.isEmpty() || valueName.startsWith(QLatin1Char('.'))
        || valueName.contains(QLatin1Char('/')))
        return QString();
    return autostartDirectory() + QLatin1Char('/') + valueName + QStringLiteral(".desktop");
}

// An entry with Hidden=true is, by the autostart rules, a deleted one.
bool LinuxRegistryStore::valueExists(Root root, const QString &keyPath, const QString &valueName)
{
    switch (keyOf(root, keyPath)) {
    case Key::Run: {
        const QString path = entryPath(valueName);
        return !path.isEmpty() && QFileInfo(path).isFile()
            && ReadDesktopEntryValue(path, QStringLiteral("Hidden")) != QLatin1String("true");
    }
    case Key::ShellFolders:
        return valueName.compare(kStartupFolder, Qt::CaseInsensitive) == 0;
    case Key::Other:
        break;
    }
    return false;
}

QString LinuxRegistryStore::readText(Root root, const QString &keyPath, const QString &valueName)
{
    switch (keyOf(root, keyPath)) {
    case Key::Run:
        if (!valueExists(root, keyPath, valueName))
            return QString();
        return ReadDesktopEntryValue(entryPath(valueName), QStringLiteral("Exec"));
    case Key::ShellFolders:
        if (valueName.compare(kStartupFolder, Qt::CaseInsensitive) == 0)
            return autostartDirectory();
        break;
    case Key::Other:
        break;
    }
    return QString();
}

// The data of a run value is a command line; it is split into its words and
// written as a quoted Exec line, so a path with blanks stays one program. The
// file is written beside the old one and renamed over it, so a failed write
// never leaves half an entry, and an entry that is a link is replaced, not
// followed. The keys that stand for nothing here take no
// values.
bool LinuxRegistryStore::writeValue(Root root, const QString &keyPath, const QString &valueName,
                                    const QString &data, int type)
{
    Q_UNUSED(type)
    const QString path = entryPath(valueName);
    const std::optional<QStringList> command = AutostartExecCommand(SplitCommandLine(data));
    if (keyOf(root, keyPath) != Key::Run || path.isEmpty() || !command)
        return false;
    return MakePrivatePath(autostartDirectory())
        && ReplaceFile(path, desktopEntry(valueName, *command),
                       RegularFilePermissions(path).value_or(kPrivateFileMode));
}

void LinuxRegistryStore::deleteValue(Root root, const QString &keyPath, const QString &valueName)
{
    const QString path = entryPath(valueName);
    if (keyOf(root, keyPath) == Key::Run && !path.isEmpty())
        QFile::remove(path);
}

QString LinuxRegistryStore::valueLocation(Root root, const QString &keyPath,
                                          const QString &valueName) const
{
    const QString path = entryPath(valueName);
    if (keyOf(root, keyPath) == Key::Run && !path.isEmpty())
        return path;
    return keyPath + u'\\' + valueName;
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

QByteArray LinuxRegistryStore::desktopEntry(const QString &name, const QStringList &command)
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
                                  kIconName, EscapeDesktopString(DesktopExecValue(command)));
    return text.toUtf8();
}

std::unique_ptr<RegistryStore> CreatePlatformRegistryStore()
{
    return std::make_unique<LinuxRegistryStore>();
}
