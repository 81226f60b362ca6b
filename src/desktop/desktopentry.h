#pragma once

#include <QString>
#include <QStringList>

// Pieces of the freedesktop.org Desktop Entry format that the autostart entry
// needs.

// The Exec value for a program and its arguments: each argument that needs it
// is quoted ("", with ", `, $ and \ escaped by a backslash), the program
// always; a literal % becomes %%. Not yet escaped for the file (see
// EscapeDesktopString).
QString DesktopExecValue(const QStringList &arguments);

// The arguments an Exec value stands for (the inverse of DesktopExecValue);
// field codes other than %% are kept as written.
QStringList SplitDesktopExecValue(const QString &exec);

// Escapes a string value for the file: \ as \\, line breaks and tabs as \n,
// \r, \t, and a leading blank as \s.
QString EscapeDesktopString(const QString &value);
QString UnescapeDesktopString(const QString &escaped);

// The value of key in the [Desktop Entry] group of a desktop file, unescaped;
// empty when the file, the group or the key is missing.
QString ReadDesktopEntryValue(const QString &filePath, const QString &key);
