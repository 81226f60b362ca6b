#pragma once

#include "common/messageboxes.h"

#include <QString>
#include <QStringList>

#include <memory>

// The entry that starts the program at the user's logon, kept where the
// desktop looks for it: a desktop entry in the user's autostart directory on
// Linux, the current user's Run value on Windows.
class AutostartEntry {
public:
    struct WriteResult {
        bool written = false;
        QString reason; // why it was not written, in the system's words
    };

    // What became of a shortcut in the Startup folder.
    struct ShortcutRemoval {
        bool attributesReset = false; // it is no longer read-only
        bool deleted = false;
    };

    virtual ~AutostartEntry() = default;

    virtual bool exists() = 0;
    // Writes the entry so that it starts program with arguments; the user
    // must know when it did not, since the program then will not start at logon.
    [[nodiscard]] virtual WriteResult set(const QString &program, const QStringList &arguments) = 0;
    virtual void remove() = 0;
    // Where the entry is kept, as the user can look for it (a file, a registry value).
    virtual QString location() const = 0;

    // The program's shortcut in the Startup folder, an older way to start
    // at logon that the entry replaces: its path when a search for a normal
    // file finds it (hidden and system files do not count), else empty.
    // Only Windows has such a folder; elsewhere there is never one.
    virtual QString startupShortcut() { return QString(); }
    // Makes the shortcut deletable even when read-only, then deletes it.
    virtual ShortcutRemoval removeStartupShortcut(const QString &) { return {}; }
};

// The entry of the platform the program was built for.
std::unique_ptr<AutostartEntry> CreatePlatformAutostartEntry();
