/*
 * Answers the ConnectionMonitor questions from WininetConnectionState, which reports whether its
 * library loaded and can name connections; the factory returns this as the platform's monitor.
 */
#include "desktop/connectionmonitor.h"

#include "desktop/win/wininetstate.h"

namespace {

// The connection state as the system's internet library tells it.
class WindowsConnectionMonitor : public ConnectionMonitor {
public:
    Facility facility() override
    {
        if (!m_wininet.libraryLoaded())
            return Facility::Missing;
        return m_wininet.namesConnections() ? Facility::Named : Facility::OnlineOnly;
    }

    std::optional<ActiveConnection> activeConnection() override
    {
        const WininetConnectionState::State state = m_wininet.connectedState();
        if (!state.online)
            return std::nullopt;
        // The wide-string name is converted to QString, and the LAN flag is taken from the state's
        // flags by WininetConnectionState::isLan.
        return ActiveConnection{QString::fromStdWString(state.name),
                                WininetConnectionState::isLan(state.flags)};
    }

private:
    WininetConnectionState m_wininet;
};

} // namespace

std::unique_ptr<ConnectionMonitor> CreatePlatformConnectionMonitor()
{
    return std::make_unique<WindowsConnectionMonitor>();
}
