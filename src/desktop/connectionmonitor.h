#pragma once

#include <QString>

#include <memory>
#include <optional>

// The connection the system is online through.
struct ActiveConnection {
    QString name;     // as the system names it; may be empty
    bool lan = false; // a local network, wired or wireless, which the user may exclude
};

// The system's internet connection state. On Windows the facility that tells
// it is a library loaded at run time, which an old system may lack wholly or
// offer without connection names; the program must tell these apart.
class ConnectionMonitor {
public:
    enum class Facility {
        Missing,    // nothing can be asked: the program cannot work
        OnlineOnly, // only whether the system is online, not through which connection
        Named,      // also the active connection's name and kind
    };

    virtual ~ConnectionMonitor() = default;

    virtual Facility facility() = 0;
    // The connection in use; none while offline or without the facility.
    virtual std::optional<ActiveConnection> activeConnection() = 0;
};

// The monitor of the platform the program was built for.
std::unique_ptr<ConnectionMonitor> CreatePlatformConnectionMonitor();
