#pragma once

#include <QString>

// True when a search for a normal file finds something at path: directories,
// hidden files (on Linux a name starting with ".") and any error give false.
bool FileExists(const QString &path);
