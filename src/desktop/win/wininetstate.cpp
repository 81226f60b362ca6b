#include "desktop/win/wininetstate.h"

#include <wininet.h>

#include <algorithm>
#include <vector>

namespace {

// GetProcAddress answers with a generic function pointer.
template<typename Function>
Function resolve(HMODULE library, const char *name)
{
    return library ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)))
                   : nullptr;
}

} // namespace

WininetConnectionState::WininetConnectionState(const wchar_t *library)
    : m_library(LoadLibraryW(library))
    , m_connectedState(resolve<ConnectedStateFunction>(m_library, "InternetGetConnectedState"))
    , m_connectedStateEx(resolve<ConnectedStateExFunction>(m_library, "InternetGetConnectedStateExW"))
{
}

WininetConnectionState::~WininetConnectionState()
{
    if (m_library)
        FreeLibrary(m_library);
}

bool WininetConnectionState::libraryLoaded() const
{
    return m_library != nullptr;
}

bool WininetConnectionState::namesConnections() const
{
    return m_connectedStateEx != nullptr;
}

// The buffer is filled with blanks first, so a function that writes no NUL
// gives its name followed by blanks rather than by whatever was there.
WininetConnectionState::State WininetConnectionState::connectedState() const
{
    State state;
    if (m_connectedStateEx) {
        std::vector<wchar_t> name(kNameBufferSize, L' ');
        state.online = m_connectedStateEx(&state.flags, name.data(), kNameBufferSize, 0) != FALSE;
        state.name = CutAtNul(name.data(), name.size());
    } else if (m_connectedState) {
        state.online = m_connectedState(&state.flags, 0) != FALSE;
    }
    return state;
}

bool WininetConnectionState::isLan(DWORD flags)
{
    return (flags & INTERNET_CONNECTION_LAN) != 0;
}

std::wstring CutAtNul(const wchar_t *buffer, std::size_t size)
{
    return std::wstring(buffer, std::find(buffer, buffer + size, L'\0'));
}
