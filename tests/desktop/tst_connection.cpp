#include "common/appstate.h"
#include "desktop/connection.h"
#include "desktop/connectionapi_linux.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedconnectionapi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixture tree with proc/net/route and sys/class/net/<if>/ below one root.
class NetworkTree {
public:
    NetworkTree() { QVERIFY(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }

    // routes: "iface destination flags metric mask", numbers as in the kernel file.
    void setRoutes(const QStringList &routes)
    {
        QByteArray text = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                          "\tWindow\tIRTT\n";
        for (const QString &route : routes) {
            const QStringList f = route.split(u' ');
            text += QStringLiteral("%1\t%2\t0101A8C0\t%3\t0\t0\t%4\t%5\t0\t0\t0\n")
                        .arg(f[0], f[1], f[2], f[3], f[4])
                        .toLatin1();
        }
        write(QStringLiteral("proc/net/route"), text);
    }

    // entry: "name:kind" or "name:kind:down"; kinds eth, wifi, ppp, tun, veth, wwan, bridge.
    void addInterface(const QString &entry)
    {
        const QStringList parts = entry.split(u':');
        const QString name = parts[0];
        const QString kind = parts[1];
        const bool down = parts.size() > 2;
        const QString dir = QStringLiteral("sys/class/net/") + name + u'/';
        const bool pointToPoint = kind == QLatin1String("ppp") || kind == QLatin1String("tun");
        const QByteArray type = kind == QLatin1String("ppp") ? "512" : kind == QLatin1String("tun") ? "65534" : "1";

        write(dir + QLatin1String("type"), type + '\n');
        if (pointToPoint) {
            write(dir + QLatin1String("operstate"), "unknown\n");
            write(dir + QLatin1String("carrier"), down ? "0\n" : "1\n");
        } else {
            write(dir + QLatin1String("operstate"), down ? "down\n" : "up\n");
        }
        if (kind == QLatin1String("eth") || kind == QLatin1String("wifi") || kind == QLatin1String("wwan"))
            mkdir(dir + QLatin1String("device"));
        if (kind == QLatin1String("wifi")) {
            mkdir(dir + QLatin1String("wireless"));
            write(dir + QLatin1String("uevent"), "DEVTYPE=wlan\nINTERFACE=" + name.toLatin1() + '\n');
        }
        if (kind == QLatin1String("wwan"))
            write(dir + QLatin1String("uevent"), "DEVTYPE=wwan\nINTERFACE=" + name.toLatin1() + '\n');
        if (kind == QLatin1String("bridge")) {
            mkdir(dir + QLatin1String("bridge"));
            write(dir + QLatin1String("uevent"), "DEVTYPE=bridge\nINTERFACE=" + name.toLatin1() + '\n');
        }
    }

private:
    void mkdir(const QString &relative) { QVERIFY(QDir(root()).mkpath(relative)); }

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

const QString kDefaultUp = QStringLiteral("00000000 0003 0 00000000");

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void activeConnectionOnLinux_data();
    void activeConnectionOnLinux();
    void nameBufferKeepsItsSize();
    void levelFourAnswersDefaultName_data();
    void levelFourAnswersDefaultName();
    void connectionNames_data();
    void connectionNames();
    void apiLevel_data();
    void apiLevel();
    void startupRefusal_data();
    void startupRefusal();
    void cutAtNul_data();
    void cutAtNul();
};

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
    if (!routes.isEmpty())
        tree.setRoutes(routes);
    LinuxConnectionApi api(tree.root());

    QCOMPARE(CheckInternetApi(api), 5);
    QCOMPARE(ActiveConnectionName(api, 5, lanCounts), expected);
    if (lanCounts)
        QCOMPARE(api.InternetGetConnectedState(), !expected.isEmpty());
}

void TestConnection::nameBufferKeepsItsSize()
{
    NetworkTree tree;
    tree.addInterface(QStringLiteral("ppp0:ppp"));
    tree.setRoutes({QStringLiteral("ppp0 ") + kDefaultUp});
    LinuxConnectionApi api(tree.root());

    QByteArray buffer(ConnectionApi::kNameBufferSize, ' ');
    QVERIFY(api.InternetGetConnectedStateEx(buffer));
    QCOMPARE(buffer.size(), ConnectionApi::kNameBufferSize);
    QCOMPARE(buffer.left(5), QByteArray("ppp0\0", 5));
    QCOMPARE(buffer.at(5), ' ');
}

// Level 4 knows no names: online is online, a LAN connection included.
void TestConnection::levelFourAnswersDefaultName_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("lanCounts");
    QTest::addColumn<QString>("expected");

    const QString standard = QStringLiteral("Standard-Verbindung");
    QTest::newRow("LAN, LAN does not count") << "enp3s0:eth" << true << false << standard;
    QTest::newRow("LAN, LAN counts") << "enp3s0:eth" << true << true << standard;
    QTest::newRow("ppp") << "ppp0:ppp" << true << false << standard;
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
    LinuxConnectionApi api(tree.root());

    QCOMPARE(ActiveConnectionName(api, 4, lanCounts), expected);
}

// Names as a Windows system reports them, through the double.
void TestConnection::connectionNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("lanCounts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("LAN counts: full name with prefix")
        << QByteArray("LAN-Verbindung 2") << true << QStringLiteral("LAN-Verbindung 2");
    QTest::newRow("LAN excluded") << QByteArray("LAN-Verbindung") << false << QString();
    QTest::newRow("prefix in lower case excluded")
        << QByteArray("lan-verbindung") << false << QString();
    QTest::newRow("prefix elsewhere is no LAN")
        << QByteArray("T-Online LAN-Zugang") << false << QStringLiteral("T-Online LAN-Zugang");
    QTest::newRow("dial-up") << QByteArray("Arcor DSL") << false << QStringLiteral("Arcor DSL");
    QTest::newRow("online without a name") << QByteArray() << true << QString();
}

void TestConnection::connectionNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, lanCounts);
    QFETCH(QString, expected);

    ScriptedConnectionApi api;
    api.online = true;
    api.name = name;
    QCOMPARE(ActiveConnectionName(api, 5, lanCounts), expected);

    api.online = false;
    QCOMPARE(ActiveConnectionName(api, 5, lanCounts), QString());
}

void TestConnection::apiLevel_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("stateEx");
    QTest::addColumn<int>("level");

    QTest::newRow("library missing") << false << true << 0;
    QTest::newRow("only the plain function") << true << false << 4;
    QTest::newRow("both functions") << true << true << 5;
}

void TestConnection::apiLevel()
{
    QFETCH(bool, library);
    QFETCH(bool, stateEx);
    QFETCH(int, level);

    ScriptedConnectionApi api;
    api.library = library;
    api.stateEx = stateEx;
    QCOMPARE(CheckInternetApi(api), level);
    QCOMPARE(api.stateCalls, 1);
}

void TestConnection::startupRefusal_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("stateEx");
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("level 0") << false << false << false;
    QTest::newRow("level 4") << true << false << true;
    QTest::newRow("level 5") << true << true << true;
}

void TestConnection::startupRefusal()
{
    QFETCH(bool, library);
    QFETCH(bool, stateEx);
    QFETCH(bool, goesOn);

    ScriptedConnectionApi api;
    api.library = library;
    api.stateEx = stateEx;
    RecordingMessageBoxes boxes;
    AppState state;
    state.InternetApiLevel = -1;

    QCOMPARE(InternetFunctionsPresent(state, api, boxes), goesOn);
    QCOMPARE(state.InternetApiLevel, CheckInternetApi(api));
    if (goesOn) {
        QVERIFY(boxes.shown.isEmpty());
        return;
    }
    QCOMPARE(boxes.shown.size(), 1);
    const auto &box = boxes.shown.first();
    QCOMPARE(box.text,
             QStringLiteral("Ihr System ist nicht aktuell genug:\r\r"
                            "Sie müssen zumindest den Internet Explorer V4.0 installiert haben!"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Error);
    QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(box.title, QStringLiteral("Zevurezaz"));
}

void TestConnection::cutAtNul_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("NUL inside") << QString::fromUtf8("abc\0def  ", 9) << QStringLiteral("abc");
    QTest::newRow("NUL first") << QString::fromUtf8("\0abc", 4) << QString();
    QTest::newRow("no NUL") << QStringLiteral("abc ") << QStringLiteral("abc ");
    QTest::newRow("empty") << QString() << QString();
}

void TestConnection::cutAtNul()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CutAtNul(text), expected);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
