/*
 * Maps what the ConnectionMonitor offers to the InternetApiLevel numbers. It also answers the main
 * window's questions about the active connection, where the level and the LAN setting decide which
 * name, if any, is returned.
 */
#include "desktop/connection.h"

#include "common/messageboxes.h"
#include "desktop/connectionmonitor.h"

namespace {

const QString kDefaultConnectionName = QStringLiteral("Standard-Verbindung");

} // namespace

int CheckInternetApi(ConnectionMonitor &monitor)
{
    switch (monitor.facility()) {
    case ConnectionMonitor::Facility::Missing:
        return kNoInternetApi;
    case ConnectionMonitor::Facility::OnlineOnly:
        return kOnlineStateApi;
    case ConnectionMonitor::Facility::Named:
        break;
    }
    // Named breaks out to here; a facility value that matches no case also ends here.
    return kNamedConnectionApi;
}

// Level 4 knows no names, so it cannot tell a LAN connection either: online
// is online.
QString ActiveConnectionName(ConnectionMonitor &monitor, int InternetApiLevel,
                             bool lanConnectionsCount)
{
    const std::optional<ActiveConnection> connection = monitor.activeConnection();
    if (!connection)
        return QString();
    if (InternetApiLevel == kOnlineStateApi)
        return kDefaultConnectionName;
    // Example: an active LAN connection with lanConnectionsCount false gives empty text, as though
    // offline; with it true, the connection's own name is returned.
    if (connection->lan && !lanConnectionsCount)
        return QString();
    return connection->name;
}

QString InternetApiMissingText()
{
    return QStringLiteral("Ihr System ist nicht aktuell genug:") + QStringLiteral("\r\r")
        + QStringLiteral("Sie müssen zumindest den Internet Explorer V4.0 installiert haben!");
}

bool InternetFunctionsPresent(int &InternetApiLevel, ConnectionMonitor &monitor,
                              MessageBoxes &boxes)
{
    InternetApiLevel = CheckInternetApi(monitor);
    if (InternetApiLevel != kNoInternetApi)
        return true;
    boxes.inform(InternetApiMissingText(), MessageBoxes::Icon::Error);
    return false;
}
