// Stands in for wininet.dll: answers from the state a test sets through
// FakeSetConnection. Built twice, with the naming function
// (FAKE_NAMES_CONNECTIONS) as a current library has it and without it as
// the oldest ones had.

#include <windows.h>

#include <string>

namespace {

BOOL g_online = FALSE;
DWORD g_flags = 0;
std::wstring g_name;
DWORD g_nameLength = 0;

} // namespace

extern "C" {

__declspec(dllexport) void FakeSetConnection(BOOL online, DWORD flags, const wchar_t *name)
{
    g_online = online;
    g_flags = flags;
    g_name = name;
}

// The buffer length the program passed with its last call.
__declspec(dllexport) DWORD FakeLastNameLength()
{
    return g_nameLength;
}

__declspec(dllexport) BOOL WINAPI InternetGetConnectedState(LPDWORD flags, DWORD)
{
    if (flags)
        *flags = g_flags;
    return g_online;
}

#ifdef FAKE_NAMES_CONNECTIONS
// As the real one: the name and its NUL at the start of the buffer, the rest
// left as the caller had it.
__declspec(dllexport) BOOL WINAPI InternetGetConnectedStateExW(LPDWORD flags, LPWSTR name,
                                                               DWORD nameLength, DWORD)
{
    g_nameLength = nameLength;
    if (flags)
        *flags = g_flags;
    if (name && g_name.size() < nameLength) {
        g_name.copy(name, g_name.size());
        name[g_name.size()] = L'\0';
    }
    return g_online;
}
#endif
}
