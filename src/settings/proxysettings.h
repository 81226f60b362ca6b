#pragma once

#include "settings/proxyentry.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class AppSettings;
class MessageBoxes;

inline constexpr qint32 kMinProxyPort = 2;
inline constexpr qint32 kMaxProxyPort = 32767;

// Reads an answer of the proxy input box: blanks around it are removed, the
// name is everything before the first ":", the port the leading number of
// the rest (blanks skipped, "." as decimal point, exponent allowed), cut
// towards zero. Nothing when there is no colon or the port is outside
// 2..32767 (a number too large for any integer included).
std::optional<ProxyEntry> ParseProxyEntry(const QString &answer);

// Puts the stored proxy ("ProxyName", default "MeinProxy"; "ProxyPort",
// default 8080) into Proxy. The port text is read by its leading number
// (0 when it has none) rounded to the nearest 32-bit integer; numbers beyond
// that range give its nearest end.
void LoadProxySettings(ProxyEntry &Proxy, const AppSettings &settings);

// Lets the user enter the proxy as "name:port" in an input box; keeps the
// entry in Proxy and stores it per user, only when it is valid. Returns when
// a valid entry was taken, the entry was empty or cancelled, or the user
// declined to try again.
void EditProxySettings(ProxyEntry &Proxy, MessageBoxes &boxes, AppSettings &settings);

// The entered proxy serves a transfer only while "Benutze Prox&y" and
// "Benutze &LAN" are both checked (values of the option boxes); otherwise
// the system's proxy configuration does.
bool ProxyInUse(int useProxyValue, int lanValue);

// ProxyInUse for the option boxes as they are stored per user.
bool StoredProxyInUse(const AppSettings &settings);
