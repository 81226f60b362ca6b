#pragma once

#include <QString>
#include <QStringList>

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

// The folders a program counts as installed below: the install prefix of the
// build and the system's own prefixes.
QStringList InstallPrefixes();

// Whether dir is a portable copy of the program: a folder the current user
// owns, outside every install prefix. An installed program's folder is not
// one even for root, who can write there: its INI file would be read by
// every user.
bool IsPortableDirectory(const QString &dir, const QStringList &installPrefixes);

// Where the INI file lives: beside the program (appDir) in a portable copy,
// when the file is there and the current user owns it, or can be made there;
// otherwise the file of the same name in userConfigDir, the user's own.
QString ResolveIniPath(const QString &appDir, const QString &userConfigDir,
                       const QStringList &installPrefixes = InstallPrefixes());
