#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The current user's run entries: values under this key hold command lines
// that the system starts when the user logs on. The machine's entries and the
// run-once key are not the program's business.
inline const std::wstring kRunKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunEntryExists(const std::wstring &name);
// Stores the command line that starts program with arguments. Returns the
// system's error code, ERROR_SUCCESS when the entry was written.
LONG WriteRunEntry(const std::wstring &name, const std::wstring &program,
                   const std::vector<std::wstring> &arguments);
void RemoveRunEntry(const std::wstring &name);
// Where the entry is kept, as the registry editor shows it.
std::wstring RunEntryLocation(const std::wstring &name);
