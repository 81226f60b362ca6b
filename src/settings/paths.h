#pragma once

#include <QString>

// Name of the INI file: the program title, not the executable's name, so
// renaming the executable does not change it.
inline const QString kIniFileName = QStringLiteral("Zevur-Ezaz.ini");

// path with the platform's separator appended unless it already ends with
// one ("/" counts on every platform); an empty path gives the separator.
QString AddTrailingBackslash(const QString &path);

// The directory of the running executable, ending with a separator.
// Needs a QCoreApplication.
QString AppDirectory();

// The real path of the running executable, symbolic links resolved. Needs a
// QCoreApplication.
QString ExePath();

// The per-user configuration folder of the program family, ending with a
// separator: beside the per-user settings (on Linux ~/.config/Zezovi-Vozaz/).
QString UserConfigDirectory();

// Whether a file can be created in dir, found out by creating (and removing)
// one: permissions, read-only mounts and missing folders all count.
bool IsDirectoryWritable(const QString &dir);

// Where the INI file lives: beside the program (appDir) when the file is
// already there or the folder is writable, as in a portable installation;
// otherwise, installed where the program cannot write, the file of the same
// name in userConfigDir, so that saved fields are not lost.
QString ResolveIniPath(const QString &appDir, const QString &userConfigDir);
