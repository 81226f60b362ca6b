#pragma once

#include "desktop/registrystore.h"

#include <QString>

class MessageBoxes;
class TriStateBox;

using RegistryRoot = RegistryStore::Root;

// Thin registry routines over the store; only the write reports an error.
bool RegistryValueExists(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName);
QString RegistryReadText(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName);
// False when the value could not be written.
bool RegistryWriteValue(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                        const QString &valueName, const QString &data, int type);
void RegistryDeleteValue(RegistryStore &store, RegistryRoot root, const QString &keyPath,
                         const QString &valueName);

// Run entries: the current user's or (allUsers) the machine's run key, the
// run key or (once) the run-once key.
RegistryRoot AutostartRoot(bool allUsers);
QString AutostartKeyPath(bool once);
bool AutostartAdd(RegistryStore &store, const QString &valueName, const QString &commandLine,
                  bool allUsers, bool once);
void AutostartRemove(RegistryStore &store, const QString &valueName, bool allUsers, bool once);
bool AutostartExists(RegistryStore &store, const QString &valueName, bool allUsers, bool once);

// The "Auto&start" box of the main window and the run entry it stands for.
class Autostart {
public:
    // exePath: the program's executable, as the entry shall start it.
    Autostart(RegistryStore &store, MessageBoxes &boxes, QString exePath);

    // Once at start-up: replaces a shortcut in the Startup folder by the run
    // entry, then sets the box from the run entry and marks it ready.
    void CheckAutostartEntry(TriStateBox &AutoStartChk);
    // From the box's click handler: writes or deletes the run entry, once the
    // box is marked ready. An entry that cannot be written unticks the box
    // again (deleting nothing); the result is then the text for the status
    // line, else empty.
    QString ToggleAutostart(TriStateBox &AutoStartChk);

    // The command line of the run entry: the quoted executable and "/AUTOSTART".
    QString commandLine() const;
    // Where a Startup-folder shortcut of the program would be; empty without folder.
    QString shortcutPath() const;

private:
    void removeShortcut(const QString &path);

    RegistryStore &m_store;
    MessageBoxes &m_boxes;
    QString m_exePath;
};
