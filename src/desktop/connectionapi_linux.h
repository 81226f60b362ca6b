#pragma once

#include "desktop/connectionapi.h"

#include <QString>

// Connection state on Linux, read from the kernel's files: the system is
// online when a default route leads through an interface that is up. Wired and
// wireless interfaces are LAN connections and are named "LAN-Verbindung (<if>)";
// any other interface (ppp, wwan, tun, ...) is named after itself.
//
// Everything is read below a root directory ("/" normally), so that a test can
// point it at a tree holding proc/net/route and sys/class/net/<if>/...
class LinuxConnectionApi : public ConnectionApi {
public:
    explicit LinuxConnectionApi(QString root = QStringLiteral("/"));

    bool libraryAvailable() override;
    bool hasConnectedStateEx() override;
    bool InternetGetConnectedState() override;
    bool InternetGetConnectedStateEx(QByteArray &nameBuffer) override;

    // The interface of the default route in use, or empty text when offline.
    QString defaultRouteInterface() const;
    // The connection name shown for an interface.
    QString connectionName(const QString &interfaceName) const;

private:
    QString rootPath(const QString &relative) const;
    QString interfaceFile(const QString &interfaceName, const QString &entry) const;
    QByteArray readInterfaceFile(const QString &interfaceName, const QString &entry) const;
    bool interfaceIsUp(const QString &interfaceName) const;
    bool isLanInterface(const QString &interfaceName) const;
    QByteArray deviceType(const QString &interfaceName) const;

    QString m_root;
};
