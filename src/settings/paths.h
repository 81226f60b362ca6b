#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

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

// Whether dir is a portable copy of the program: a folder (not a link to
// one) the current user owns and nobody else may write to, outside every
// install prefix. An installed program's folder is not one even for root,
// who can write there: its INI file would be read by every user. Nor is a
// folder others can write to: they could put a settings file of their
// choosing there, and with it the site the password is sent to.
bool IsPortableDirectory(const QString &dir, const QStringList &installPrefixes);

// Where the INI file lives: beside the program (appDir) in a portable copy,
// when the file is there as a regular file the current user owns, or can be
// made there; otherwise the file of the same name in userConfigDir, the
// user's own. When a copy is not taken as portable only because others may
// write to its folder, notice (when given) says so for the status line;
// otherwise it is left empty.
QString ResolveIniPath(const QString &appDir, const QString &userConfigDir,
                       const QStringList &installPrefixes = InstallPrefixes(),
                       QString *notice = nullptr);

// The notice of ResolveIniPath; %1 is the INI file used instead.
inline constexpr QStringView kFolderOpenToOthersText =
    u"Der Programmordner ist für andere beschreibbar, die Einstellungen liegen daher in %1";
