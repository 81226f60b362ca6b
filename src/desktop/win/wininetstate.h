#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The connection-state functions of the system's internet library
// (wininet.dll), loaded at run time: a system without the library, or with
// an old one that cannot name the connection, must be told apart and survive.
class WininetConnectionState {
public:
    struct State {
        bool online = false;
        DWORD flags = 0;   // INTERNET_CONNECTION_... of the connection in use
        std::wstring name; // empty when the library cannot name it
    };

    // Characters of the buffer the connection's name is written into.
    static constexpr DWORD kNameBufferSize = 2048;

    // library: the library's name; another one lets a test stand in for it.
    explicit WininetConnectionState(const wchar_t *library = L"wininet.dll");
    ~WininetConnectionState();
    WininetConnectionState(const WininetConnectionState &) = delete;
    WininetConnectionState &operator=(const WininetConnectionState &) = delete;

    bool libraryLoaded() const;
    // Whether the library has the function that names the connection.
    bool namesConnections() const;

    // The state by the naming function when there is one, else by the plain
    // one; offline without the library.
    State connectedState() const;

    // Whether the connection is a local network (INTERNET_CONNECTION_LAN).
    static bool isLan(DWORD flags);

private:
    using ConnectedStateFunction = BOOL(WINAPI *)(LPDWORD flags, DWORD reserved);
    using ConnectedStateExFunction = BOOL(WINAPI *)(LPDWORD flags, LPWSTR name, DWORD nameLength,
                                                    DWORD reserved);

    HMODULE m_library = nullptr;
    ConnectedStateFunction m_connectedState = nullptr;
    ConnectedStateExFunction m_connectedStateEx = nullptr;
};

// The text before the first NUL of a buffer of size characters, or all of
// it when there is none.
std::wstring CutAtNul(const wchar_t *buffer, std::size_t size);
