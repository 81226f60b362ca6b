#include "desktop/connectionmonitor_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <limits>

namespace {

// Flag of a usable route in /proc/net/route (RTF_UP in <linux/route.h>).
constexpr quint32 kRouteUp = 0x0001;
// Hardware type of Ethernet and of wireless LAN interfaces (ARPHRD_ETHER).
constexpr int kEthernetType = 1;

struct RouteLine {
    QString interfaceName;
    quint32 destination = 0;
    quint32 flags = 0;
    quint32 mask = 0;
    quint32 metric = 0;
};

// One data line of /proc/net/route: Iface Destination Gateway Flags RefCnt
// Use Metric Mask MTU Window IRTT, numbers in hex except the counters.
bool parseRouteLine(const QByteArray &line, RouteLine &route)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 8)
        return false;
    bool ok[4] = {};
    route.interfaceName = QString::fromLocal8Bit(fields[0]);
    route.destination = fields[1].toUInt(&ok[0], 16);
    route.flags = fields[3].toUInt(&ok[1], 16);
    route.metric = fields[6].toUInt(&ok[2], 10);
    route.mask = fields[7].toUInt(&ok[3], 16);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// Interface names come from a kernel file; refuse anything that would leave
// the interface's own directory.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

} // namespace

LinuxConnectionMonitor::LinuxConnectionMonitor(QString root)
    : m_root(std::move(root))
{
}

ConnectionMonitor::Facility LinuxConnectionMonitor::facility()
{
    return Facility::Named;
}

std::optional<ActiveConnection> LinuxConnectionMonitor::activeConnection()
{
    const QString interfaceName = defaultRouteInterface();
    if (interfaceName.isEmpty())
        return std::nullopt;
    const bool lan = isLanInterface(interfaceName);
    return ActiveConnection{lan ? QStringLiteral("LAN-Verbindung (%1)").arg(interfaceName)
                                : interfaceName,
                            lan};
}

// Of all default routes on interfaces that are up, the one with the lowest
// metric is the one the kernel uses.
QString LinuxConnectionMonitor::defaultRouteInterface() const
{
    QFile file(rootPath(QStringLiteral("proc/net/route")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = file.readAll().split('\n');

    QString best;
    quint32 bestMetric = std::numeric_limits<quint32>::max();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        RouteLine route;
        if (!parseRouteLine(lines[i], route))
            continue;
        const bool isDefault = route.destination == 0 && route.mask == 0;
        if (!isDefault || !(route.flags & kRouteUp) || !isPlainName(route.interfaceName))
            continue;
        if ((best.isEmpty() || route.metric < bestMetric) && interfaceIsUp(route.interfaceName)) {
            best = route.interfaceName;
            bestMetric = route.metric;
        }
    }
    return best;
}

QString LinuxConnectionMonitor::rootPath(const QString &relative) const
{
    return QDir(m_root).filePath(relative);
}

QString LinuxConnectionMonitor::interfaceFile(const QString &interfaceName,
                                          const QString &entry) const
{
    return rootPath(QStringLiteral("sys/class/net/%1/%2").arg(interfaceName, entry));
}

QByteArray LinuxConnectionMonitor::readInterfaceFile(const QString &interfaceName,
                                                 const QString &entry) const
{
    QFile file(interfaceFile(interfaceName, entry));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().trimmed();
}

// "up" is up. Point-to-point links (ppp, tun) often report "unknown" because
// their driver keeps no operational state; they count when the kernel says
// the link has carrier, which it only does for an interface set up.
bool LinuxConnectionMonitor::interfaceIsUp(const QString &interfaceName) const
{
    const QByteArray state = readInterfaceFile(interfaceName, QStringLiteral("operstate"));
    if (state == "up")
        return true;
    if (state == "unknown")
        return readInterfaceFile(interfaceName, QStringLiteral("carrier")) == "1";
    return false;
}

// Wireless: the kernel gives wireless interfaces a "wireless" or "phy80211"
// entry. Wired: Ethernet hardware type on a physical device (virtual Ethernet
// such as veth or tap has no "device" link; mobile broadband modems that show
// as Ethernet say DEVTYPE=wwan), or a bridge, which joins wired ports.
bool LinuxConnectionMonitor::isLanInterface(const QString &interfaceName) const
{
    const QByteArray type = deviceType(interfaceName);
    if (type == "wlan" || QFileInfo::exists(interfaceFile(interfaceName, QStringLiteral("wireless")))
        || QFileInfo::exists(interfaceFile(interfaceName, QStringLiteral("phy80211"))))
        return true;
    if (type == "bridge")
        return true;
    if (type == "wwan")
        return false;
    const bool ethernet =
        readInterfaceFile(interfaceName, QStringLiteral("type")).toInt() == kEthernetType;
    return ethernet && QFileInfo::exists(interfaceFile(interfaceName, QStringLiteral("device")));
}

// DEVTYPE from the interface's uevent file, empty when it has none.
QByteArray LinuxConnectionMonitor::deviceType(const QString &interfaceName) const
{
    const QList<QByteArray> lines =
        readInterfaceFile(interfaceName, QStringLiteral("uevent")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("DEVTYPE="))
            return line.mid(8).trimmed();
    }
    return QByteArray();
}

std::unique_ptr<ConnectionMonitor> CreatePlatformConnectionMonitor()
{
    return std::make_unique<LinuxConnectionMonitor>();
}
