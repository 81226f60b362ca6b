#pragma once

#include <QString>

class ConnectionApi;
class MessageBoxes;
struct AppState;

// Which connection-state functions the system offers: 0 none (the program
// cannot work), 4 only whether it is online, 5 also the connection's name.
int CheckInternetApi(ConnectionApi &api);

// The name of the active internet connection, or empty text when the system
// is offline or only a LAN connection is active and LAN connections do not
// count. At level 4 every online state answers "Standard-Verbindung".
QString ActiveConnectionName(ConnectionApi &api, int InternetApiLevel, bool lanConnectionsCount);

// The text before the first NUL character, or the whole text without one.
QString CutAtNul(const QString &text);

// Text of the refusal on a system without the connection-state functions.
QString InternetApiMissingText();

// Start-up step of the main window: stores CheckInternetApi's answer in
// InternetApiLevel. Without the functions it shows the refusal and returns
// false; the caller then ends the program at once, before any setting is read.
bool InternetFunctionsPresent(AppState &state, ConnectionApi &api, MessageBoxes &boxes);
