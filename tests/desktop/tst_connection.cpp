/*
 * Tests how the program finds the active Internet connection. NetworkTree writes a fake
 * proc/net/route and sys/class/net tree into a temporary directory, and LinuxConnectionMonitor is
 * built on that root, so routes, interface types and link states come only from the fixture.
 * ScriptedConnectionMonitor replaces the system for the naming rules and the API level.
 * CheckInternetApi gives the level (0, 4 or 5), and ActiveConnectionName turns a monitor, a level
 * and the "LAN counts" setting into the name shown, with an empty string for none.
 * InternetFunctionsPresent stores the level and reports level 0 in one error box.
 */
#include "desktop/connection.h"
#include "desktop/connectionmonitor_linux.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedconnectionmonitor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixture tree with proc/net/route and sys/class/net/<if>/ below one root.
class NetworkTree {
public:
    // If the temporary directory cannot be made, the running test records a failure. Each tree has
    // its own directory, which is removed with the tree, so data rows never see each other's
    // files.
    NetworkTree() { QVERIFY(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }

    // routes: "iface destination flags metric mask", numbers as in the kernel file.
    void setRoutes(const QStringList &routes)
    {
        // The column header comes first. Each route row fills Iface, Destination, Flags, Metric
        // and Mask from its five words, while Gateway, RefCnt, Use, MTU, Window and IRTT are
        // fixed.
        QByteArray text = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                          "\tWindow\tIRTT\n";
        for (const QString &route : routes) {
            // Exactly five space-separated words are expected. For kDefaultUp after "enp3s0 ",
            // they are iface enp3s0, destination 00000000, flags 0003, metric 0 and mask 00000000.
            // Fewer words would index past the list.
            const QStringList f = route.split(u' ');
            text += QStringLiteral("%1\t%2\t0101A8C0\t%3\t0\t0\t%4\t%5\t0\t0\t0\n")
                        .arg(f[0], f[1], f[2], f[3], f[4])
                        .toLatin1();
        }
        // The file exists only if setRoutes is called. The "no route file" row relies on
        // activeConnectionOnLinux skipping this call for an empty route list.
        write(QStringLiteral("proc/net/route"), text);
    }

    // entry: "name:kind" or "name:kind:down"; kinds eth, wifi, ppp, tun, veth, wwan, bridge.
    void addInterface(const QString &entry)
    {
        // A kind is required, since parts[1] is read unchecked. Any third field marks the
        // interface as down, whatever its text.
        const QStringList parts = entry.split(u':');
        const QString name = parts[0];
        const QString kind = parts[1];
        const bool down = parts.size() > 2;
        const QString dir = QStringLiteral("sys/class/net/") + name + u'/';
        // ppp and tun get their own type numbers. Every other kind, including wwan, veth and
        // bridge, shares type 1, so those can only be told apart by the other files written below.
        const bool pointToPoint = kind == QLatin1String("ppp") || kind == QLatin1String("tun");
        const QByteArray type = kind == QLatin1String("ppp") ? "512" : kind == QLatin1String("tun") ? "65534" : "1";

        write(dir + QLatin1String("type"), type + '\n');
        // Point-to-point links report operstate "unknown", so their down state goes into carrier
        // (0 or 1). All other kinds carry it in operstate as "down" or "up".
        if (pointToPoint) {
            write(dir + QLatin1String("operstate"), "unknown\n");
            write(dir + QLatin1String("carrier"), down ? "0\n" : "1\n");
        } else {
            write(dir + QLatin1String("operstate"), down ? "down\n" : "up\n");
        }
        // Only eth, wifi and wwan get a device directory. veth, bridge, ppp and tun get none,
        // which is how a veth, with the same type as eth, ends up different.
        if (kind == QLatin1String("eth") || kind == QLatin1String("wifi") || kind == QLatin1String("wwan"))
            mkdir(dir + QLatin1String("device"));
        // wifi differs from eth by its wireless directory and a uevent with DEVTYPE=wlan. wwan
        // differs only by its uevent, and the tests expect it to be no LAN.
        if (kind == QLatin1String("wifi")) {
            mkdir(dir + QLatin1String("wireless"));
            write(dir + QLatin1String("uevent"), "DEVTYPE=wlan\nINTERFACE=" + name.toLatin1() + '\n');
        }
        if (kind == QLatin1String("wwan"))
            write(dir + QLatin1String("uevent"), "DEVTYPE=wwan\nINTERFACE=" + name.toLatin1() + '\n');
        // A bridge gets a bridge directory and DEVTYPE=bridge but no device directory. The tests
        // still expect it to count as LAN.
        if (kind == QLatin1String("bridge")) {
            mkdir(dir + QLatin1String("bridge"));
            write(dir + QLatin1String("uevent"), "DEVTYPE=bridge\nINTERFACE=" + name.toLatin1() + '\n');
        }
    }

private:
    void mkdir(const QString &relative) { QVERIFY(QDir(root()).mkpath(relative)); }

    // Parent directories are created first, so any relative path below the root can be written in
    // a single call.
    void write(const QString &relative, const QByteArray &text)
    {
        const QString path = QDir(root()).filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
};

// This is the rest of a default route line: zero destination and mask, flags 0003, metric 0.
// "default route not up" differs only in flags 0002. "no default route" changes destination, flags
// and mask.
const QString kDefaultUp = QStringLiteral("00000000 0003 0 00000000");

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void activeConnectionOnLinux_data();
    void activeConnectionOnLinux();
    void connectionKind_data();
    void connectionKind();
    void levelFourAnswersDefaultName_data();
    void levelFourAnswersDefaultName();
    void connectionNames_data();
    void connectionNames();
    void apiLevel_data();
    void apiLevel();
    void startupRefusal_data();
    void startupRefusal();
};

// An empty expected value means no connection is reported. "lowest metric wins" gives enp3s0
// metric 600 and ppp0 metric 100, so ppp0 is chosen although LAN counts. "down ethernet falls back
// to ppp" gives enp3s0 the lower metric 100, but enp3s0 is down, so ppp0 again.
void TestConnection::activeConnectionOnLinux_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<bool>("lanCounts");
    QTest::addColumn<QString>("expected");

    const QStringList eth{QStringLiteral("enp3s0:eth")};
    const QStringList ethRoute{QStringLiteral("enp3s0 ") + kDefaultUp};
    QTest::newRow("no route file") << eth << QStringList() << true << QString();
    QTest::newRow("no default route")
        << eth << QStringList{QStringLiteral("enp3s0 0001A8C0 0001 0 00FFFFFF")} << true
        << QString();
    QTest::newRow("ethernet, LAN counts")
        << eth << ethRoute << true << QStringLiteral("LAN-Verbindung (enp3s0)");
    // A LAN is found, but with lanCounts false the name comes back empty. The wifi and bridge rows
    // below test the same thing.
    QTest::newRow("ethernet, LAN does not count") << eth << ethRoute << false << QString();
    QTest::newRow("wifi, LAN counts")
        << QStringList{QStringLiteral("wlp2s0:wifi")}
        << QStringList{QStringLiteral("wlp2s0 ") + kDefaultUp} << true
        << QStringLiteral("LAN-Verbindung (wlp2s0)");
    QTest::newRow("wifi, LAN does not count")
        << QStringList{QStringLiteral("wlp2s0:wifi")}
        << QStringList{QStringLiteral("wlp2s0 ") + kDefaultUp} << false << QString();
    QTest::newRow("bridge is LAN")
        << QStringList{QStringLiteral("br0:bridge")}
        << QStringList{QStringLiteral("br0 ") + kDefaultUp} << false << QString();
    QTest::newRow("ppp only")
        << QStringList{QStringLiteral("ppp0:ppp")}
        << QStringList{QStringLiteral("ppp0 ") + kDefaultUp} << false << QStringLiteral("ppp0");
    QTest::newRow("tun") << QStringList{QStringLiteral("tun0:tun")}
                         << QStringList{QStringLiteral("tun0 ") + kDefaultUp} << false
                         << QStringLiteral("tun0");
    QTest::newRow("mobile modem shown as ethernet")
        << QStringList{QStringLiteral("wwan0:wwan")}
        << QStringList{QStringLiteral("wwan0 ") + kDefaultUp} << false << QStringLiteral("wwan0");
    QTest::newRow("virtual ethernet is no LAN")
        << QStringList{QStringLiteral("veth0:veth")}
        << QStringList{QStringLiteral("veth0 ") + kDefaultUp} << false << QStringLiteral("veth0");
    QTest::newRow("default route on an interface that is down")
        << QStringList{QStringLiteral("enp3s0:eth:down")} << ethRoute << true << QString();
    QTest::newRow("ppp without carrier")
        << QStringList{QStringLiteral("ppp0:ppp:down")}
        << QStringList{QStringLiteral("ppp0 ") + kDefaultUp} << true << QString();
    QTest::newRow("default route not up")
        << eth << QStringList{QStringLiteral("enp3s0 00000000 0002 0 00000000")} << true
        << QString();
    // The route names eth9, which has no directory under sys/class/net, so no connection results.
    QTest::newRow("default route of an unknown interface")
        << eth << QStringList{QStringLiteral("eth9 ") + kDefaultUp} << true << QString();
    QTest::newRow("down ethernet falls back to ppp")
        << QStringList{QStringLiteral("enp3s0:eth:down"), QStringLiteral("ppp0:ppp")}
        << QStringList{QStringLiteral("enp3s0 00000000 0003 100 00000000"),
                       QStringLiteral("ppp0 00000000 0003 600 00000000")}
        << true << QStringLiteral("ppp0");
    QTest::newRow("lowest metric wins")
        << QStringList{QStringLiteral("enp3s0:eth"), QStringLiteral("ppp0:ppp")}
        << QStringList{QStringLiteral("enp3s0 00000000 0003 600 00000000"),
                       QStringLiteral("ppp0 00000000 0003 100 00000000")}
        << true << QStringLiteral("ppp0");
}

void TestConnection::activeConnectionOnLinux()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QStringList, routes);
    QFETCH(bool, lanCounts);
    QFETCH(QString, expected);

    NetworkTree tree;
    for (const QString &entry : interfaces)
        tree.addInterface(entry);
    // An empty route list leaves the route file out entirely, rather than writing one with only a
    // header.
    if (!routes.isEmpty())
        tree.setRoutes(routes);
    LinuxConnectionMonitor monitor(tree.root());

    // The Linux monitor gives level 5 for every fixture tree, even one without a route file.
    QCOMPARE(CheckInternetApi(monitor), 5);
    QCOMPARE(ActiveConnectionName(monitor, 5, lanCounts), expected);
    // activeConnection ignores the LAN setting. With LAN excluded, a LAN connection exists while
    // the name is empty, so the two are compared only when LAN counts.
    if (lanCounts)
        QCOMPARE(monitor.activeConnection().has_value(), !expected.isEmpty());
}

// The kind of interface decides whether the connection is a LAN, not its name.
void TestConnection::connectionKind_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lan");

    QTest::newRow("ethernet") << "enp3s0:eth" << "LAN-Verbindung (enp3s0)" << true;
    QTest::newRow("wifi") << "wlp2s0:wifi" << "LAN-Verbindung (wlp2s0)" << true;
    QTest::newRow("bridge") << "br0:bridge" << "LAN-Verbindung (br0)" << true;
    QTest::newRow("ppp") << "ppp0:ppp" << "ppp0" << false;
    QTest::newRow("mobile modem shown as ethernet") << "wwan0:wwan" << "wwan0" << false;
    QTest::newRow("virtual ethernet") << "veth0:veth" << "veth0" << false;
}

void TestConnection::connectionKind()
{
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(bool, lan);

    NetworkTree tree;
    tree.addInterface(interface);
    // The interface's name becomes the route's Iface: "enp3s0:eth" gives "enp3s0 " followed by
    // kDefaultUp.
    tree.setRoutes({interface.section(u':', 0, 0) + u' ' + kDefaultUp});
    LinuxConnectionMonitor monitor(tree.root());

    const std::optional<ActiveConnection> connection = monitor.activeConnection();
    QVERIFY(connection);
    QCOMPARE(connection->name, name);
    QCOMPARE(connection->lan, lan);
}

// Level 4 knows no names: online is online, a LAN connection included.
void TestConnection::levelFourAnswersDefaultName_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("lanCounts");
    QTest::addColumn<QString>("expected");

    // At level 4 this fixed name replaces every real name, whatever the kind and the LAN setting.
    const QString standard = QStringLiteral("Standard-Verbindung");
    QTest::newRow("LAN, LAN does not count") << "enp3s0:eth" << true << false << standard;
    QTest::newRow("LAN, LAN counts") << "enp3s0:eth" << true << true << standard;
    QTest::newRow("ppp") << "ppp0:ppp" << true << false << standard;
    // No route file is written, so the monitor is offline and the name is empty even with LAN
    // counting.
    QTest::newRow("offline") << "enp3s0:eth" << false << true << QString();
}

void TestConnection::levelFourAnswersDefaultName()
{
    QFETCH(QString, interface);
    QFETCH(bool, online);
    QFETCH(bool, lanCounts);
    QFETCH(QString, expected);

    NetworkTree tree;
    tree.addInterface(interface);
    if (online)
        tree.setRoutes({interface.section(u':', 0, 0) + u' ' + kDefaultUp});
    LinuxConnectionMonitor monitor(tree.root());

    // Level 4 is passed explicitly, although CheckInternetApi would give 5 for this monitor.
    QCOMPARE(ActiveConnectionName(monitor, 4, lanCounts), expected);
}

// Names and kinds as a Windows system reports them, through the double: the
// system's LAN flag decides, whatever the name says.
void TestConnection::connectionNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lan");
    QTest::addColumn<bool>("lanCounts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("LAN counts: full name with prefix")
        << "LAN-Verbindung 2" << true << true << "LAN-Verbindung 2";
    QTest::newRow("LAN excluded") << "LAN-Verbindung" << true << false << QString();
    QTest::newRow("prefix in lower case excluded")
        << "lan-verbindung" << true << false << QString();
    QTest::newRow("LAN of any name excluded") << "Ethernet" << true << false << QString();
    QTest::newRow("prefix elsewhere is no LAN")
        << "T-Online LAN-Zugang" << false << false << "T-Online LAN-Zugang";
    QTest::newRow("prefix without the LAN flag is no LAN")
        << "LAN-Party DSL" << false << false << "LAN-Party DSL";
    QTest::newRow("dial-up") << "Arcor DSL" << false << false << "Arcor DSL";
    // Being online is not enough: an empty name stays empty even when LAN counts.
    QTest::newRow("online without a name") << QString() << false << true << QString();
}

void TestConnection::connectionNames()
{
    QFETCH(QString, name);
    QFETCH(bool, lan);
    QFETCH(bool, lanCounts);
    QFETCH(QString, expected);

    // The scripted monitor answers from its public fields: online, name and lan.
    ScriptedConnectionMonitor monitor;
    monitor.online = true;
    monitor.name = name;
    monitor.lan = lan;
    QCOMPARE(ActiveConnectionName(monitor, 5, lanCounts), expected);

    // Once offline, the same name and flags give an empty result in every row.
    monitor.online = false;
    QCOMPARE(ActiveConnectionName(monitor, 5, lanCounts), QString());
}

void TestConnection::apiLevel_data()
{
    QTest::addColumn<ConnectionMonitor::Facility>("facility");
    QTest::addColumn<int>("level");

    // Missing gives level 0, OnlineOnly gives 4 and Named gives 5.
    QTest::newRow("library missing") << ConnectionMonitor::Facility::Missing << 0;
    QTest::newRow("only the plain function") << ConnectionMonitor::Facility::OnlineOnly << 4;
    QTest::newRow("both functions") << ConnectionMonitor::Facility::Named << 5;
}

void TestConnection::apiLevel()
{
    QFETCH(ConnectionMonitor::Facility, facility);
    QFETCH(int, level);

    ScriptedConnectionMonitor monitor;
    monitor.offered = facility;
    QCOMPARE(CheckInternetApi(monitor), level);
    // Each CheckInternetApi call must ask the monitor for its facility exactly once.
    QCOMPARE(monitor.facilityQueries, 1);
}

void TestConnection::startupRefusal_data()
{
    QTest::addColumn<ConnectionMonitor::Facility>("facility");
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("level 0") << ConnectionMonitor::Facility::Missing << false;
    QTest::newRow("level 4") << ConnectionMonitor::Facility::OnlineOnly << true;
    QTest::newRow("level 5") << ConnectionMonitor::Facility::Named << true;
}

void TestConnection::startupRefusal()
{
    QFETCH(ConnectionMonitor::Facility, facility);
    QFETCH(bool, goesOn);

    ScriptedConnectionMonitor monitor;
    monitor.offered = facility;
    RecordingMessageBoxes boxes;
    // The starting value -1 is not a valid level, so the next comparison proves that the function
    // wrote one.
    int InternetApiLevel = -1;

    QCOMPARE(InternetFunctionsPresent(InternetApiLevel, monitor, boxes), goesOn);
    // The stored level must equal what CheckInternetApi gives for the same monitor.
    QCOMPARE(InternetApiLevel, CheckInternetApi(monitor));
    if (goesOn) {
        QVERIFY(boxes.shown.isEmpty());
        return;
    }
    // Only level 0 shows a box: one error box with an OK button. Its text breaks lines with
    // "\r\r".
    QCOMPARE(boxes.shown.size(), 1);
    const auto &box = boxes.shown.first();
    QCOMPARE(box.text,
             QStringLiteral("Ihr System ist nicht aktuell genug:\r\r"
                            "Sie müssen zumindest den Internet Explorer V4.0 installiert haben!"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Error);
    QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(box.title, QStringLiteral("Zevurezaz"));
}

// The test runs without a GUI application; message boxes are only recorded by
// RecordingMessageBoxes.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
