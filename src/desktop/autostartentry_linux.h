#pragma once

#include "desktop/autostartentry.h"

#include <QStringList>

#include <optional>

// The command an autostart entry's Exec line runs for command (the program,
// then its arguments): the command itself, or through /bin/sh when the
// program's path holds a "%"; none when no Exec line can name the program
// for every reader (a backslash in its path).
std::optional<QStringList> AutostartExecCommand(const QStringList &command);

// The autostart entry as a Linux desktop keeps it: the desktop entry
// "Zevur-Ezaz.desktop" in the user's autostart directory
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart). The system's
// autostart directories are neither read nor written.
class LinuxAutostartEntry : public AutostartEntry {
public:
    // configHome: the user's configuration directory; empty means
    // $XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config.
    explicit LinuxAutostartEntry(QString configHome = QString());

    bool exists() override;
    WriteResult set(const QString &program, const QStringList &arguments) override;
    void remove() override;
    // The entry's file.
    QString location() const override;

    QString autostartDirectory() const;
    QString entryPath() const;
    // The contents of the desktop entry that starts the given command.
    static QByteArray desktopEntry(const QString &name, const QStringList &command);

private:
    QString m_configHome;
};
