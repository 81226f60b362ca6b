#pragma once

#include <QString>

class MessageBoxes;
class ShellOpener;

// Where the help is looked for: the program directory first, then the data
// directory of an installed program (empty when there is none).
struct HelpLocations {
    QString appDirectory;
    QString dataDirectory;
};

// The data directory of an installation whose program lies in appDirectory,
// with a trailing separator; it moves along with the installation.
QString InstalledDataDirectory(const QString &appDirectory);

// Opens the online help in the browser. A path that names an existing file
// is opened directly; otherwise "hilfe.htm" and then "index.htm" are looked
// for in the program directory and then in the data directory. Without a
// help file the user is told so and nothing is opened. On return path holds
// the last path tried, which is the opened file when one was found. With
// confirm set the user is told that the help went to the browser.
void OpenOnlineHelp(QString &path, bool confirm, const HelpLocations &where,
                    ShellOpener &opener, MessageBoxes &boxes);
