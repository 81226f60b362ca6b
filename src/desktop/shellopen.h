#pragma once

#include <QString>
#include <QUrl>

class ShellOpener;

// Turns a shell target into the address the desktop opens: an absolute path
// of an existing file becomes a local file address; a text with a scheme
// ("http:", "mailto:", ...) is taken as it stands, keeping its percent
// escapes; anything else is a bare web address such as
// "www.zizozod.example" and is opened over http. A relative text is never
// looked up in the working folder, so a file there named like an address
// cannot take the address's place.
QUrl ShellTarget(const QString &target);

// The http address of a bare web address ("host[:port][/path]"), built
// without asking the file system.
QUrl WebAddress(const QString &bareAddress);

// Hands the target to the registered application and returns at once. The
// show mode exists for the callers' sake; the desktop decides how the
// application's window appears. Whether it could be opened is not reported.
void ShellOpen(ShellOpener &opener, const QString &target, int showMode = 0);

// Opens the maker's home page in the browser.
void OpenMakerHomePage(ShellOpener &opener);
