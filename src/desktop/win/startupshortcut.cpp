/*
 * Finds and removes a file in the current user's Startup folder. The folder's path is read from
 * the shell's folder key in the registry on each call.
 */
#include "desktop/win/startupshortcut.h"

#include "desktop/win/registry.h"

#include <windows.h>

namespace {

std::wstring withTrailingBackslash(const std::wstring &folder)
{
    // A folder path that already ends in a backslash is left as it is, so no doubled separator
    // appears.
    return folder.ends_with(L'\\') ? folder : folder + L'\\';
}

bool isNormalFile(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        == 0;
}

} // namespace

std::wstring StartupFolder()
{
    return RegistryReadText(HKEY_CURRENT_USER, kShellFoldersKeyPath, kStartupFolderValue);
}

std::wstring FindStartupShortcut(const std::wstring &fileName)
{
    const std::wstring folder = StartupFolder();
    if (folder.empty())
        return std::wstring();
    const std::wstring path = withTrailingBackslash(folder) + fileName;
    WIN32_FIND_DATAW found {};
    // The search only tests that the file exists and reads its attributes; the returned path is
    // the one built above.
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return std::wstring();
    FindClose(search);
    return isNormalFile(found.dwFileAttributes) ? path : std::wstring();
}

ShortcutRemoval RemoveShortcut(const std::wstring &path)
{
    ShortcutRemoval removal;
    // Both results are recorded separately, so a caller can tell a failed attribute reset from a
    // failed deletion.
    removal.attributesReset = SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
    removal.deleted = DeleteFileW(path.c_str()) != 0;
    return removal;
}
