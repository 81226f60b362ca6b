#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QtGlobal>

// The proxy configuration for the next check, handed to InetCtrl::setProxy
// before each request.
//
// useProxy is the state of the option "Benutze Prox&y" (which can only be
// checked while "Benutze &LAN" is). Checked: the HTTP proxy name:port, with
// blanks around the name dropped. The name is taken as the user entered it
// and not judged here: InetCtrl refuses a proxy whose name is not a host name
// or IP address, or whose port is 0 (which any port outside 1..65535 becomes),
// with state 11 and without any traffic, so a broken entry is reported
// instead of the check quietly going around the proxy the user asked for.
// Unchecked: QNetworkProxy::DefaultProxy, which InetCtrl takes as the
// system's proxy configuration.
QNetworkProxy TransferProxy(bool useProxy, const QString &name, qint32 port);
