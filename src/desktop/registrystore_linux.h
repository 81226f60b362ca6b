#pragma once

#include "desktop/registrystore.h"

#include <QStringList>

#include <optional>

// The command an autostart entry's Exec line runs for command (the program,
// then its arguments): the command itself, or through /bin/sh when the
// program's path holds a "%"; none when no Exec line can name the program
// for every reader (a backslash in its path).
std::optional<QStringList> AutostartExecCommand(const QStringList &command);

// The few registry values the program uses, kept where a Linux desktop keeps
// them: the current user's run key as desktop entries in the user's autostart
// directory ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart), one
// file "<value name>.desktop" per value; the "Startup" shell folder as that
// same directory. The machine-wide root and the run-once key stand for
// nothing here: they read as missing and are never written, so the system's
// autostart directory is left alone. Every other key reads as missing.
class LinuxRegistryStore : public RegistryStore {
public:
    // configHome: the user's configuration directory; empty means
    // $XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config.
    explicit LinuxRegistryStore(QString configHome = QString());

    bool valueExists(Root root, const QString &keyPath, const QString &valueName) override;
    QString readText(Root root, const QString &keyPath, const QString &valueName) override;
    bool writeValue(Root root, const QString &keyPath, const QString &valueName,
                    const QString &data, int type) override;
    void deleteValue(Root root, const QString &keyPath, const QString &valueName) override;
    // The entry file for a run-key value; else key path and value name.
    QString valueLocation(Root root, const QString &keyPath,
                          const QString &valueName) const override;

    QString autostartDirectory() const;
    // The file a run-key value is kept in; empty for a name that is no plain file name.
    QString entryPath(const QString &valueName) const;
    // The contents of the desktop entry that starts the given command.
    static QByteArray desktopEntry(const QString &name, const QStringList &command);

private:
    enum class Key { Other, Run, ShellFolders };
    static Key keyOf(Root root, const QString &keyPath);

    QString m_configHome;
};
