#pragma once

#include <string>

// Where the shell keeps the current user's folders; its value "Startup" names
// the folder whose shortcuts start at logon.
inline const std::wstring kShellFoldersKeyPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline const std::wstring kStartupFolderValue = L"Startup";

// The current user's Startup folder; empty when the shell names none.
std::wstring StartupFolder();

// The path of fileName in the Startup folder when a search for a normal file
// finds it there: hidden and system files and folders do not count. Empty
// otherwise.
std::wstring FindStartupShortcut(const std::wstring &fileName);

struct ShortcutRemoval {
    bool attributesReset = false;
    bool deleted = false;
};

// Resets the file's attributes to normal, so that a read-only file can be
// deleted, then deletes it; each step is tried whatever the other did.
ShortcutRemoval RemoveShortcut(const std::wstring &path);
