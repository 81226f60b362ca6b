#pragma once

#include <QByteArray>
#include <memory>

// The system's internet connection state, shaped like the two functions of
// the Windows internet library: one tells whether the system is online, the
// other also names the active connection. On Windows the library is loaded at
// run time, so an implementation also says whether the library and the second
// function were found.
class ConnectionApi {
public:
    // Size of the connection-name buffer the name is written into.
    static constexpr int kNameBufferSize = 2048;

    virtual ~ConnectionApi() = default;

    // Whether the library with the connection-state functions could be loaded.
    virtual bool libraryAvailable() = 0;
    // Whether the library offers the function that names the connection.
    virtual bool hasConnectedStateEx() = 0;

    // True when the system is online; false also when the library is missing.
    virtual bool InternetGetConnectedState() = 0;
    // True when the system is online. Writes the connection's name, ended by
    // a NUL byte, into the start of nameBuffer (8-bit text, at most
    // kNameBufferSize bytes including the NUL); the rest of the buffer stays
    // as the caller filled it. False also when the function is missing.
    virtual bool InternetGetConnectedStateEx(QByteArray &nameBuffer) = 0;
};

// The implementation for the platform the program was built for
// (connectionapi_linux.cpp; the Windows one belongs in connectionapi_win.cpp).
std::unique_ptr<ConnectionApi> CreatePlatformConnectionApi();
