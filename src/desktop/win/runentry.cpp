/*
 * Tests, writes and removes named run entries under kRunKeyPath in HKEY_CURRENT_USER, quoting the
 * stored command line through CommandLine.
 */
#include "desktop/win/runentry.h"

#include "desktop/win/commandline.h"
#include "desktop/win/registry.h"

bool RunEntryExists(const std::wstring &name)
{
    return RegistryValueExists(HKEY_CURRENT_USER, kRunKeyPath, name);
}

LONG WriteRunEntry(const std::wstring &name, const std::wstring &program,
                   const std::vector<std::wstring> &arguments)
{
    return RegistryWriteText(HKEY_CURRENT_USER, kRunKeyPath, name, CommandLine(program, arguments));
}

void RemoveRunEntry(const std::wstring &name)
{
    RegistryDeleteValue(HKEY_CURRENT_USER, kRunKeyPath, name);
}

std::wstring RunEntryLocation(const std::wstring &name)
{
    // The path is only built as text; the entry need not exist.
    return L"HKEY_CURRENT_USER\\" + kRunKeyPath + L'\\' + name;
}
