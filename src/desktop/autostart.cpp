#include "desktop/autostart.h"

#include "common/messageboxes.h"
#include "common/tristatebox.h"
#include "desktop/commandline.h"
#include "desktop/fileexists.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kCurrentVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");
const QString kShellFoldersKey = kCurrentVersionKey + QStringLiteral("Explorer\\Shell Folders");
const QString kStartupFolder = QStringLiteral("Startup");
const QString kAutostartSwitch = QStringLiteral("/AUTOSTART");
const QString kReadyMarker = QStringLiteral("OK");
const QString kWriteFailed = QStringLiteral("Autostart-Eintrag konnte nicht geschrieben werden: ");

QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The permission bits that make a file writable for its owner, as resetting a
// read-only attribute would. A link has no such bits of its own: changing them
// would change the file it points to.
bool makeWritable(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return true;
    return QFile::setPermissions(path, info.permissions() | QFileDevice::WriteOwner);
}

} // namespace

bool RegistryValueExists(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName)
{
    return store.valueExists(root, keyPath, valueName);
}

QString RegistryReadText(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName)
{
    return store.readText(root, keyPath, valueName);
}

bool RegistryWriteValue(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                        const QString &valueName, const QString &data, int type)
{
    return store.writeValue(root, keyPath, valueName, data, type);
}

void RegistryDeleteValue(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName)
{
    store.deleteValue(root, keyPath, valueName);
}

RegistryRoot AutostartRoot(bool allUsers)
{
    return allUsers ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

QString AutostartKeyPath(bool once)
{
    return kCurrentVersionKey + (once ? QStringLiteral("RunOnce") : QStringLiteral("Run"));
}

bool AutostartAdd(RegistryStore &store, const QString &valueName, const QString &commandLine,
                  bool allUsers, bool once)
{
    return RegistryWriteValue(store, AutostartRoot(allUsers), AutostartKeyPath(once), valueName,
                       commandLine, RegistryStore::kString);
}

void AutostartRemove(RegistryStore &store, const QString &valueName, bool allUsers, bool once)
{
    RegistryDeleteValue(store, AutostartRoot(allUsers), AutostartKeyPath(once), valueName);
}

bool AutostartExists(RegistryStore &store, const QString &valueName, bool allUsers, bool once)
{
    return RegistryValueExists(store, AutostartRoot(allUsers), AutostartKeyPath(once), valueName);
}

Autostart::Autostart(RegistryStore &store, MessageBoxes &boxes, QString exePath)
    : m_store(store)
    , m_boxes(boxes)
    , m_exePath(std::move(exePath))
{
}

QString Autostart::commandLine() const
{
    return JoinCommandLine({m_exePath, kAutostartSwitch});
}

QString Autostart::shortcutPath() const
{
    const QString folder =
        RegistryReadText(m_store, RegistryRoot::CurrentUser, kShellFoldersKey, kStartupFolder);
    if (folder.isEmpty())
        return QString();
    return withTrailingSeparator(folder) + kProgramTitle + QStringLiteral(".lnk");
}

// The order of marker and box is what decides: with the marker set first,
// checking the box writes the run entry (the shortcut is replaced by it);
// with the marker set last, the box only mirrors the entry.
void Autostart::CheckAutostartEntry(TriStateBox &AutoStartChk)
{
    const QString shortcut = shortcutPath();
    if (!shortcut.isEmpty() && FileExists(shortcut)) {
        removeShortcut(shortcut);
        AutoStartChk.setTag(kReadyMarker);
        AutoStartChk.setValue(1);
        return;
    }
    AutoStartChk.setValue(AutostartExists(m_store, kProgramTitle, false, false) ? 1 : 0);
    AutoStartChk.setTag(kReadyMarker);
}

// Failures are reported but do not stop the replacement: the box is checked
// and the run entry written all the same.
void Autostart::removeShortcut(const QString &path)
{
    if (!makeWritable(path))
        m_boxes.inform(QStringLiteral("Attribute nicht löschbar: ") + path,
                       MessageBoxes::Icon::Information);
    if (!QFile::remove(path))
        m_boxes.inform(QStringLiteral("Datei nicht löschbar: ") + path,
                       MessageBoxes::Icon::Information);
}

QString Autostart::ToggleAutostart(TriStateBox &AutoStartChk)
{
    if (AutoStartChk.tag().isEmpty())
        return QString();
    if (AutoStartChk.value() == 0) {
        AutostartRemove(m_store, kProgramTitle, false, false);
        return QString();
    }
    if (AutostartAdd(m_store, kProgramTitle, commandLine(), false, false))
        return QString();
    // A ticked box would promise a start at logon that will not happen. The
    // marker is cleared meanwhile, so the click this raises deletes nothing.
    AutoStartChk.setTag(QString());
    AutoStartChk.setValue(0);
    AutoStartChk.setTag(kReadyMarker);
    return kWriteFailed
        + m_store.valueLocation(AutostartRoot(false), AutostartKeyPath(false), kProgramTitle);
}
