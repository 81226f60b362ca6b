#pragma once

#include <QString>

class ConnectionMonitor;
class MessageBoxes;

// The values of InternetApiLevel: which connection-state functions the
// system offers.
enum InternetApi : int {
    kNoInternetApi = 0,      // none: the program cannot work
    kOnlineStateApi = 4,     // only whether the system is online
    kNamedConnectionApi = 5, // also the connection's name
};

int CheckInternetApi(ConnectionMonitor &monitor);

// The name of the active internet connection, or empty text when the system
// is offline or only a LAN connection is active and LAN connections do not
// count. At level 4 every online state answers "Standard-Verbindung".
QString ActiveConnectionName(ConnectionMonitor &monitor, int InternetApiLevel,
                             bool lanConnectionsCount);

// Text of the refusal on a system without the connection-state functions.
QString InternetApiMissingText();

// Start-up step of the main window: stores CheckInternetApi's answer in
// InternetApiLevel. Without the functions it shows the refusal and returns
// false; the caller then ends the program at once, before any setting is read.
bool InternetFunctionsPresent(int &InternetApiLevel, ConnectionMonitor &monitor,
                              MessageBoxes &boxes);
