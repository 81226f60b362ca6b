#pragma once

#include "desktop/connectionmonitor.h"

#include <QString>

// Connection state on Linux, read from the kernel's files: the system is
// online when a default route leads through an interface that is up. Wired and
// wireless interfaces are LAN connections and are named "LAN-Verbindung (<if>)";
// any other interface (ppp, wwan, tun, ...) is named after itself.
//
// Everything is read below a root directory ("/" normally), so that a test can
// point it at a tree holding proc/net/route and sys/class/net/<if>/...
class LinuxConnectionMonitor : public ConnectionMonitor {
public:
    explicit LinuxConnectionMonitor(QString root = QStringLiteral("/"));

    // The kernel's files are always there to be read.
    Facility facility() override;
    std::optional<ActiveConnection> activeConnection() override;

    // The interface of the default route in use, or empty text when offline.
    QString defaultRouteInterface() const;

private:
    QString rootPath(const QString &relative) const;
    QString interfaceFile(const QString &interfaceName, const QString &entry) const;
    QByteArray readInterfaceFile(const QString &interfaceName, const QString &entry) const;
    bool interfaceIsUp(const QString &interfaceName) const;
    bool isLanInterface(const QString &interfaceName) const;
    QByteArray deviceType(const QString &interfaceName) const;

    QString m_root;
};
