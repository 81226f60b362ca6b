#pragma once

#include <QString>
#include <QtGlobal>

// A proxy as the user entered it: the name exactly as typed before the first
// colon (it may be empty or carry blanks; it is checked when it is used for
// a transfer) and a port from 2 to 32767.
struct ProxyEntry {
    QString name;     // `ProxyName`
    qint32 port = 0;  // `ProxyPort`

    friend bool operator==(const ProxyEntry &, const ProxyEntry &) = default;
};
