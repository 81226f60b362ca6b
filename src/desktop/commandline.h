#pragma once

#include <QString>
#include <QStringList>

// A command line as one text, in the convention of a Windows run entry: words
// separated by blanks; a word with blanks, tabs or quotes is enclosed in double
// quotes, a quote inside it is escaped by a backslash, and backslashes are
// doubled only where they stand before a quote. The autostart entry is stored
// in this form, so the path of the program stays one word even with blanks.
QString JoinCommandLine(const QStringList &arguments);

// The inverse of JoinCommandLine: splits a command line into its words.
QStringList SplitCommandLine(const QString &commandLine);
