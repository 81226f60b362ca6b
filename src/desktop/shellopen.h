#pragma once

#include <QString>
#include <QUrl>

class ShellOpener;

// Turns a shell target into the address the desktop opens: a text with a
// scheme ("http:", "mailto:", ...) is taken as it stands, keeping its percent
// escapes; an existing file becomes a local file address; anything else is a
// bare web address such as "www.zizozod.example" and is opened over http.
QUrl ShellTarget(const QString &target);

// Hands the target to the registered application and returns at once. The
// show mode exists for the callers' sake; the desktop decides how the
// application's window appears. Whether it could be opened is not reported.
void ShellOpen(ShellOpener &opener, const QString &target, int showMode = 0);

// Opens the maker's home page in the browser.
void OpenMakerHomePage(ShellOpener &opener);
