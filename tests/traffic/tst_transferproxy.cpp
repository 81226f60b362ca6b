#include "support/checkrecorder.h"
#include "support/testhttpproxy.h"
#include "support/testhttpserver.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"
#include "traffic/transferproxy.h"

#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using Response = TestHttpServer::Response;

namespace {

const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");
const QString kFailed = QStringLiteral(" Daten können nicht ausgewertet werden");
const QString kProxyRefused = QStringLiteral(
    "Der Proxy-Name ist weder ein Host-Name noch eine IP-Adresse, oder der Proxy-Port fehlt");

const QByteArray kPage = "<html><body><TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
                         "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
                         "<tr><td>Mai 2024</td><td>500</td><td>12</td></tr>\r\n"
                         "<tr><td>April 2024</td><td>700</td><td>10</td></tr>\r\n"
                         "</TABLE></body></html>";

// Where the proxy of a row points.
enum class ProxyPort { TestProxy, Closed, Zero };

quint16 closedPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

Q_DECLARE_METATYPE(ProxyPort)

class TestTransferProxy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transferProxy_data();
    void transferProxy();
    void check_data();
    void check();
    void proxyAskingForCredentialsGetsNone();

private:
    bool runCheck();

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<TestHttpProxy> m_proxy;
    std::unique_ptr<InetCtrl> m_inet;
    bool m_limitWarningShown = false;
    std::unique_ptr<CheckCycle> m_cycle;
    std::unique_ptr<CheckRecorder> m_record;
    QTemporaryDir m_noPlugins;
};

void TestTransferProxy::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With the option off the system's configuration applies; a proxy of the
    // environment running the tests must not take part.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
    // Qt reads the system's configuration through libproxy, whose desktop
    // plugins (GNOME, KDE settings) would take precedence over the
    // environment; with no plugins it reads the environment variables only.
    QVERIFY(m_noPlugins.isValid());
    qputenv("PX_MODULE_PATH", QFile::encodeName(m_noPlugins.path()));
}

void TestTransferProxy::init()
{
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    Response page = Response::page(kPage);
    m_server->setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    m_proxy = std::make_unique<TestHttpProxy>();
    QVERIFY(m_proxy->listen());
    m_inet = std::make_unique<InetCtrl>();
    m_cycle = std::make_unique<CheckCycle>(*m_inet, m_limitWarningShown);
    m_record = std::make_unique<CheckRecorder>(*m_cycle);
}

void TestTransferProxy::cleanup()
{
    qunsetenv("http_proxy");
    m_record.reset();
    m_cycle.reset();
    m_inet.reset();
    m_proxy.reset();
    m_server.reset();
}

bool TestTransferProxy::runCheck()
{
    return m_record->run({.domain = m_server->authority(),
                          .login = kLogin,
                          .password = kPassword,
                          .limitField = QStringLiteral("1000")});
}

void TestTransferProxy::transferProxy_data()
{
    QTest::addColumn<bool>("useProxy");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("proxyPort");

    QTest::newRow("off") << false << "proxy.lan" << 3128 << int(QNetworkProxy::DefaultProxy)
                         << "" << 0;
    QTest::newRow("on") << true << "proxy.lan" << 3128 << int(QNetworkProxy::HttpProxy)
                        << "proxy.lan" << 3128;
    QTest::newRow("blanks around the name") << true << " proxy.lan  " << 3128
                                            << int(QNetworkProxy::HttpProxy) << "proxy.lan" << 3128;
    QTest::newRow("port 0") << true << "p" << 0 << int(QNetworkProxy::HttpProxy) << "p" << 0;
    QTest::newRow("port too large does not wrap")
        << true << "p" << 65536 + 8080 << int(QNetworkProxy::HttpProxy) << "p" << 0;
    QTest::newRow("negative port") << true << "p" << -1 << int(QNetworkProxy::HttpProxy) << "p" << 0;
}

void TestTransferProxy::transferProxy()
{
    QFETCH(bool, useProxy);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, proxyPort);

    const QNetworkProxy proxy = TransferProxy(useProxy, name, port);
    QCOMPARE(int(proxy.type()), type);
    if (type == QNetworkProxy::HttpProxy) {
        QCOMPARE(proxy.hostName(), host);
        QCOMPARE(int(proxy.port()), proxyPort);
        QVERIFY(proxy.user().isEmpty());
        QVERIFY(proxy.password().isEmpty());
    }
}

// A whole check with the proxy settings of a row: either the page arrives
// (through the proxy when the option is on) and is evaluated, or the check
// fails without any request reaching the server.
void TestTransferProxy::check_data()
{
    QTest::addColumn<bool>("useProxy");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ProxyPort>("port");
    QTest::addColumn<bool>("systemProxy"); // http_proxy names the test proxy
    QTest::addColumn<bool>("viaProxy");
    QTest::addColumn<bool>("evaluated");
    QTest::addColumn<bool>("nameRefused"); // refused before anything is looked up

    QTest::newRow("through the proxy by address")
        << true << "127.0.0.1" << ProxyPort::TestProxy << false << true << true << false;
    QTest::newRow("through the proxy by name")
        << true << " localhost " << ProxyPort::TestProxy << false << true << true << false;
    QTest::newRow("option off: direct")
        << false << "127.0.0.1" << ProxyPort::TestProxy << false << false << true << false;
    QTest::newRow("option off: system proxy")
        << false << "127.0.0.1" << ProxyPort::TestProxy << true << true << true << false;
    QTest::newRow("option on: named proxy instead of the system's")
        << true << "127.0.0.1" << ProxyPort::Closed << true << false << false << false;
    QTest::newRow("option off ignores a broken name")
        << false << "my proxy" << ProxyPort::Zero << false << false << true << false;
    QTest::newRow("proxy not listening: no direct connection")
        << true << "127.0.0.1" << ProxyPort::Closed << false << false << false << false;

    const auto refused = [](const char *row, const QString &name, ProxyPort port) {
        QTest::newRow(row) << true << name << port << false << false << false << true;
    };
    refused("port 0", "127.0.0.1", ProxyPort::Zero);
    refused("empty name", "", ProxyPort::TestProxy);
    refused("blank inside", "my proxy", ProxyPort::TestProxy);
    refused("tab after the address", "127.0.0.1\t", ProxyPort::TestProxy);
    refused("path", "127.0.0.1/x", ProxyPort::TestProxy);
    refused("user info", "user@127.0.0.1", ProxyPort::TestProxy);
    refused("fragment", "127.0.0.1#x", ProxyPort::TestProxy);
    refused("colon", "127.0.0.1:1", ProxyPort::TestProxy);
    refused("label ending in a hyphen", "proxy-", ProxyPort::TestProxy);
}

void TestTransferProxy::check()
{
    QFETCH(bool, useProxy);
    QFETCH(QString, name);
    QFETCH(ProxyPort, port);
    QFETCH(bool, systemProxy);
    QFETCH(bool, viaProxy);
    QFETCH(bool, evaluated);
    QFETCH(bool, nameRefused);
    const qint32 proxyPort = port == ProxyPort::TestProxy ? m_proxy->port()
                             : port == ProxyPort::Closed  ? closedPort()
                                                          : 0;
    if (systemProxy)
        qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(m_proxy->port()));
    m_inet->setProxy(TransferProxy(useProxy, name, proxyPort));

    QVERIFY(runCheck());

    QCOMPARE(m_record->successes().size(), evaluated ? 1 : 0);
    if (evaluated) {
        QCOMPARE(m_record->successes()[0].months.size(), 2);
        QCOMPARE(m_server->requests().size(), 1); // the credentials go with the first request
        const TestHttpServer::Request last = m_server->requests().constLast();
        QCOMPARE(last.user, kLogin.toUtf8());
        QCOMPARE(last.password, kPassword.toUtf8());
        QCOMPARE(last.host, m_server->authority().toLatin1());
    } else {
        QCOMPARE(m_record->statusTexts.constLast(), kFailed);
        QCOMPARE(m_record->results.size(), 1);
        QCOMPARE(m_record->results[0].errorCode, int(InetCtrl::ProxyError));
        if (nameRefused)
            QCOMPARE(m_record->results[0].errorText, kProxyRefused);
        QVERIFY(m_server->requests().isEmpty());
    }
    if (viaProxy) {
        const QList<QByteArray> expected(1, m_server->url(kPath));
        QCOMPARE(m_proxy->targets(), expected);
        for (const TestHttpProxy::Request &request : m_proxy->requests())
            QVERIFY(request.proxyAuthorization.isEmpty());
        QCOMPARE(m_proxy->requests().constLast().authorization,
                 m_server->requests().constLast().authorization);
    } else {
        QVERIFY(m_proxy->requests().isEmpty());
    }
}

// No proxy credentials are configured: the login for the statistics page
// belongs to the web server and is never offered to the proxy as its own
// login; it only travels in the request the proxy is asked to pass on.
void TestTransferProxy::proxyAskingForCredentialsGetsNone()
{
    m_proxy->setRequireProxyAuth(true);
    m_inet->setProxy(TransferProxy(true, QStringLiteral("127.0.0.1"), m_proxy->port()));

    QVERIFY(runCheck());

    QCOMPARE(m_record->statusTexts.constLast(), kFailed);
    QCOMPARE(m_record->results.constLast().errorCode, int(InetCtrl::ProxyError));
    QCOMPARE(m_proxy->requests().size(), 1);
    QVERIFY(m_proxy->requests()[0].proxyAuthorization.isEmpty());
    QCOMPARE(m_proxy->requests()[0].authorization,
             "Basic " + (kLogin + u':' + kPassword).toUtf8().toBase64());
    QVERIFY(m_server->requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestTransferProxy)
#include "tst_transferproxy.moc"
