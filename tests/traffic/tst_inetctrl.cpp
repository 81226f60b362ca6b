/*
 * Tests InetCtrl, which fetches the statistics page for a domain over HTTP with Basic credentials,
 * against a local TestHttpServer that init starts fresh for every test. The transfer tests
 * register responses per path on that server. They run one Execute through runTransfer, which
 * waits for the first StateChanged. They then read the body through GetChunk and inspect what the
 * server recorded, such as the request line, Host, Authorization and decoded user and password, to
 * see where credentials went. StatisticsUrl parsing and the IsCredentialOrigin rule are checked
 * directly, without any network. Error cases check the final state, ResponseCode, what
 * ResponseInfo leaves out, and that nothing stays readable afterwards.
 */
#include "support/testhttpserver.h"
#include "traffic/inetctrl.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Response = TestHttpServer::Response;
// Registers Response with the meta-type system so that errorsEndInStateError_data can carry whole
// server responses as a QTest column.
Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

// The path that statisticsUrl expects every statistics URL to end in, so responses registered here
// answer the first request of each transfer.
const QByteArray kPath = "/logs/traffic.html";
// Default credentials for runTransfer; several tests assert that the password never shows up in
// ResponseInfo.
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");

// The header as curl --user builds it: base64 of the UTF-8 bytes.
QByteArray basicHeader(const QString &login, const QString &password)
{
    // Login and password are joined by a bare colon with no escaping, so comparing against this
    // value proves InetCtrl sends the raw UTF-8 bytes without percent-encoding or quoting them.
    return "Basic " + (login.toUtf8() + ':' + password.toUtf8()).toBase64();
}

// Runs one Execute to its end and returns the reported state (0: none).
int runTransfer(InetCtrl &inet, const QString &domain, const QString &login = kLogin,
                const QString &password = kPassword)
{
    // The spy exists before Execute is called, so no emission after that call is missed; only the
    // first emission's first argument is returned.
    QSignalSpy spy(&inet, &InetCtrl::StateChanged);
    inet.Execute(domain, login, password);
    if (!spy.wait(20000))
        return 0;
    return spy.takeFirst().at(0).toInt();
}

// Calls GetChunk until it yields an empty chunk, which ends the body; that empty chunk is recorded
// as well, which is why readsBodyInChunks expects a trailing 0. On a failed read it returns a
// marker text that no expected body equals, so the comparison fails visibly.
QString readAll(InetCtrl &inet, QList<int> *chunkSizes = nullptr)
{
    QString text;
    QString chunk;
    do {
        if (!inet.GetChunk(chunk, InetCtrl::kChunkSize))
            return QStringLiteral("<read error>");
        if (chunkSizes)
            chunkSizes->append(int(chunk.size()));
        text += chunk;
    } while (!chunk.isEmpty());
    return text;
}

} // namespace

// Each private slot is one test. init runs before every test function and every data row, so no
// server state or recorded request carries over between them.
class TestInetCtrl : public QObject {
    Q_OBJECT
private slots:
    void init();

    void statisticsUrl_data();
    void statisticsUrl();
    void invalidDomainSendsNothing_data();
    void invalidDomainSendsNothing();
    void credentialOrigin_data();
    void credentialOrigin();

    void readsBodyInChunks();
    void credentialsArriveExactly_data();
    void credentialsArriveExactly();
    void wrongPasswordIsTriedOnce();
    void errorsEndInStateError_data();
    void errorsEndInStateError();
    void refusedConnection();
    void noCredentialsToAnotherPort_data();
    void noCredentialsToAnotherPort();
    void sameOriginRedirectKeepsCredentials();
    void credentialsOnlyOnOriginHops_data();
    void credentialsOnlyOnOriginHops();
    void decodesByDeclaredCharset_data();
    void decodesByDeclaredCharset();
    void cancelReportsNothing();
    void getChunkWithoutResponseFails();
    void nothingKeptAfterCheck();

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<InetCtrl> m_inet;
};

void TestInetCtrl::init()
{
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_inet = std::make_unique<InetCtrl>();
    // Without this a proxy configured in the environment could receive the requests meant for the
    // local test server.
    m_inet->setProxy(QNetworkProxy::NoProxy);
}

void TestInetCtrl::statisticsUrl_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host name") << "www.example.com" << "www.example.com" << 80;
    // The host is expected in lower case.
    QTest::newRow("capitals") << "Example.COM" << "example.com" << 80;
    QTest::newRow("single label") << "localhost" << "localhost" << 80;
    QTest::newRow("hyphen inside a label") << "my-site.example.com" << "my-site.example.com" << 80;
    QTest::newRow("ipv4 with port") << "127.0.0.1:8080" << "127.0.0.1" << 8080;
    // The brackets of an IPv6 literal are not part of QUrl::host.
    QTest::newRow("ipv6") << "[::1]" << "::1" << 80;
    QTest::newRow("ipv6 with port") << "[::1]:81" << "::1" << 81;
    // International names are expected in their ACE form, which is what host(QUrl::FullyEncoded)
    // returns.
    QTest::newRow("international") << "bücher.de" << "xn--bcher-kva.de" << 80;
}

void TestInetCtrl::statisticsUrl()
{
    QFETCH(QString, domain);
    QFETCH(QString, host);
    QFETCH(int, port);

    const std::optional<QUrl> url = InetCtrl::StatisticsUrl(domain);
    QVERIFY(url);
    QCOMPARE(url->scheme(), QStringLiteral("http"));
    QCOMPARE(url->host(QUrl::FullyEncoded), host);
    // port(80) yields 80 when no port is given, so rows without a port compare against 80.
    QCOMPARE(url->port(80), port);
    QCOMPARE(url->path(), QStringLiteral("/logs/traffic.html"));
    QVERIFY(url->userInfo().isEmpty());
    QVERIFY(!url->hasQuery());
    QVERIFY(!url->hasFragment());
}

void TestInetCtrl::invalidDomainSendsNothing_data()
{
    QTest::addColumn<QString>("suffix"); // appended to the server's "127.0.0.1:port"
    QTest::addColumn<QString>("domain"); // used as it is when suffix is empty

    // Both columns are empty here, so the domain stays empty instead of becoming the server's
    // authority.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("leading blank") << "" << " 127.0.0.1";
    QTest::newRow("trailing blank") << " " << "";
    QTest::newRow("path") << "/x" << "";
    QTest::newRow("query") << "?a=1" << "";
    QTest::newRow("fragment") << "#top" << "";
    QTest::newRow("user info") << "" << "user:pw@127.0.0.1";
    QTest::newRow("url") << "" << "http://127.0.0.1";
    QTest::newRow("empty port") << "" << "127.0.0.1:";
    QTest::newRow("port 0") << "" << "127.0.0.1:0";
    QTest::newRow("port too large") << "" << "127.0.0.1:65536";
    QTest::newRow("port not numeric") << "" << "127.0.0.1:8o";
    QTest::newRow("two ports") << ":81" << "";
    QTest::newRow("empty label") << "" << "a..example.com";
    QTest::newRow("hyphen at label start") << "" << "-a.example.com";
    QTest::newRow("unclosed ipv6") << "" << "[::1";
    QTest::newRow("junk after ipv6") << "" << "[::1]x";
    QTest::newRow("ipv6 scope") << "" << "[fe80::1%lo]";
    QTest::newRow("backslash") << "" << "127.0.0.1\\x";
}

void TestInetCtrl::invalidDomainSendsNothing()
{
    QFETCH(QString, suffix);
    QFETCH(QString, domain);
    // Rows with a suffix are built on the live server's authority, so a domain that would be
    // accepted without the suffix still reaches a real listener; the empty request list then shows
    // the suffix alone caused the rejection.
    if (domain.isEmpty() && !suffix.isEmpty())
        domain = m_server->authority() + suffix;

    // Both entry points must agree: StatisticsUrl rejects the domain, and Execute reports the
    // failure as InvalidDomainError.
    QVERIFY(!InetCtrl::StatisticsUrl(domain));
    QCOMPARE(runTransfer(*m_inet, domain), InetCtrl::StateError);
    QCOMPARE(m_inet->ResponseCode(), int(InetCtrl::InvalidDomainError));
    QVERIFY(!m_inet->StillExecuting());
    // Validation happens before any connection is made, because the server recorded no request.
    QVERIFY(m_server->requests().isEmpty());
}

void TestInetCtrl::credentialOrigin_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    // The origin is always http://example.com/logs/traffic.html.
    QTest::newRow("same origin") << "http://example.com/other" << true;
    // An explicit default port and a host in capitals still match the origin.
    QTest::newRow("explicit port 80") << "http://EXAMPLE.com:80/x" << true;
    // Moving from http to https on the same host with default ports counts as the same origin; the
    // next row shows a non-default https port does not.
    QTest::newRow("https upgrade") << "https://example.com/logs/traffic.html" << true;
    QTest::newRow("https on other port") << "https://example.com:8443/x" << false;
    QTest::newRow("other port") << "http://example.com:8080/x" << false;
    QTest::newRow("other host") << "http://example.org/logs/traffic.html" << false;
    QTest::newRow("subdomain") << "http://www.example.com/x" << false;
    QTest::newRow("other scheme") << "ftp://example.com/x" << false;
}

void TestInetCtrl::credentialOrigin()
{
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    // "example.com" is accepted by StatisticsUrl, as in the statisticsUrl rows, so the optional is
    // dereferenced directly.
    const QUrl origin = *InetCtrl::StatisticsUrl(QStringLiteral("example.com"));
    QCOMPARE(InetCtrl::IsCredentialOrigin(origin, QUrl(target)), allowed);
    // An upgraded origin never allows going back to http.
    if (QUrl(target).scheme() == QLatin1String("https"))
        QVERIFY(!InetCtrl::IsCredentialOrigin(QUrl(target), origin));
}

void TestInetCtrl::readsBodyInChunks()
{
    // 2500 bytes are enough to need more than two chunks.
    const QByteArray body(2500, 'x');
    Response page = Response::page(body);
    // The page is served only to the matching credentials, which is the case
    // wrongPasswordIsTriedOnce turns into a 401.
    m_server->setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateComplete);
    QVERIFY(!m_inet->StillExecuting());
    QList<int> sizes;
    QCOMPARE(readAll(*m_inet, &sizes), QString::fromLatin1(body));
    // 2500 characters are split as 1024 + 1024 + 452, followed by the empty chunk that ends the
    // read.
    QCOMPARE(sizes, (QList<int>{1024, 1024, 452, 0}));

    const TestHttpServer::Request last = m_server->requests().constLast();
    // The request uses origin-form (path only) and HTTP/1.1.
    QCOMPARE(last.requestLine, QByteArray("GET /logs/traffic.html HTTP/1.1"));
    QCOMPARE(last.host, m_server->authority().toLatin1());
}

void TestInetCtrl::credentialsArriveExactly_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    // Framing is stored as an int so the column needs no registered type. The rows alternate
    // between Content-Length and chunked bodies, so decoding is exercised with both.
    QTest::addColumn<int>("framing");

    const int chunked = int(TestHttpServer::Framing::Chunked);
    const int length = int(TestHttpServer::Framing::ContentLength);
    // An at sign or a colon would change the meaning of URL user info, so these credentials only
    // arrive intact if they are not sent through the URL.
    QTest::newRow("at sign") << "kunde@example.com" << "pa@ss" << length;
    QTest::newRow("colon in password") << "kunde" << "a:b:c" << length;
    QTest::newRow("slash and hash") << "kunde" << "/etc#x?y" << chunked;
    // The C++ escapes produce literal backslashes, which must not be taken as escapes along the
    // way.
    QTest::newRow("backslash escapes") << "k\\n" << "\\t\\h\\" << length;
    // Percent sequences must arrive as typed and must not be percent-decoded.
    QTest::newRow("percent") << "k%41" << "100%25%" << chunked;
    QTest::newRow("non-ascii") << "müller" << "Paßwort€" << length;
    QTest::newRow("blanks") << " a " << " " << length;
}

void TestInetCtrl::credentialsArriveExactly()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, framing);
    Response page = Response::page("<html>ok</html>");
    page.framing = TestHttpServer::Framing(framing);
    m_server->setResponse(kPath, page.withBasicAuth(login.toUtf8(), password.toUtf8()));

    QCOMPARE(runTransfer(*m_inet, m_server->authority(), login, password),
             InetCtrl::StateComplete);
    QCOMPARE(readAll(*m_inet), QStringLiteral("<html>ok</html>"));
    // One exchange: the first request already carries the credentials.
    QCOMPARE(m_server->requests().size(), 1);
    const TestHttpServer::Request first = m_server->requests().constFirst();
    QCOMPARE(first.path, kPath);
    QCOMPARE(first.host, m_server->authority().toLatin1());
    QCOMPARE(first.authorization, basicHeader(login, password));
    // The server's own decoding of the header gives back exactly the UTF-8 bytes of each field.
    QCOMPARE(first.user, login.toUtf8());
    QCOMPARE(first.password, password.toUtf8());
}

void TestInetCtrl::wrongPasswordIsTriedOnce()
{
    Response page = Response::page("<html>ok</html>");
    // The server accepts only a different password, so every attempt is rejected with 401.
    m_server->setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), "richtig"));

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateError);
    // When the server rejects the request, ResponseCode holds the HTTP status itself.
    QCOMPARE(m_inet->ResponseCode(), 401);
    QVERIFY(!m_inet->ResponseInfo().contains(kPassword));
    // The first request carries the password, its 401 is answered once
    // through the challenge, and the second 401 ends it.
    QCOMPARE(m_server->requestCount(kPath), 2);
    // Each attempt used the given password; no other credentials were tried.
    for (const TestHttpServer::Request &request : m_server->requests())
        QCOMPARE(request.password, kPassword.toUtf8());
}

void TestInetCtrl::errorsEndInStateError_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("code");
    // Rows where the exact number of requests does not matter use -1.
    QTest::addColumn<int>("maxRequests"); // -1: not counted

    QTest::newRow("not found")
        << Response::error(404, "Not Found", "<html>404</html>") << 404 << -1;
    QTest::newRow("forbidden") << Response::error(403, "Forbidden") << 403 << -1;
    QTest::newRow("server error") << Response::error(500, "Internal Server Error") << 500 << -1;

    Response stalled = Response::page(QByteArray(3000, 'x'));
    // The server stops sending partway through the body; with the 500 ms timeout set in
    // errorsEndInStateError, the transfer ends in TimeoutError.
    stalled.stallAfter = 100;
    QTest::newRow("stalled body") << stalled << int(InetCtrl::TimeoutError) << -1;
    Response reset = Response::page(QByteArray(3000, 'x'));
    reset.resetAfter = 100;
    // Which code a reset produces is not pinned down here, so -1 only demands that it is not
    // NoError.
    QTest::newRow("reset mid-body") << reset << -1 << -1;
    QTest::newRow("body too large")
        << Response::page(QByteArray(70000, 'x')) << int(InetCtrl::BodyTooLargeError) << -1;
    QTest::newRow("redirect loop: the first request and kMaxRedirects more")
        << Response::redirect(kPath) << int(InetCtrl::TooManyRedirectsError)
        << 1 + InetCtrl::kMaxRedirects;
    QTest::newRow("redirect to another scheme")
        << Response::redirect("ftp://127.0.0.1/logs/traffic.html") << int(InetCtrl::NetworkError)
        << 1;
}

void TestInetCtrl::errorsEndInStateError()
{
    QFETCH(Response, response);
    QFETCH(int, code);
    QFETCH(int, maxRequests);
    m_server->setResponse(kPath, response);
    m_server->clearRequests();
    m_inet->setRequestTimeout(500);
    // Lowers the body limit so a 70000-byte body is enough to cross it.
    m_inet->setMaxBodyBytesForTest(65536);

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateError);
    QVERIFY(!m_inet->StillExecuting());
    if (code >= 0)
        QCOMPARE(m_inet->ResponseCode(), code);
    else
        QVERIFY(m_inet->ResponseCode() != InetCtrl::NoError);
    QVERIFY(!m_inet->ResponseInfo().isEmpty());
    QVERIFY(!m_inet->ResponseInfo().contains(kPassword));
    // ResponseInfo must not reveal the server's address either.
    QVERIFY(!m_inet->ResponseInfo().contains(QLatin1String("127.0.0.1")));
    QString chunk;
    // After a failure, no body remains readable.
    QVERIFY(!m_inet->GetChunk(chunk));
    if (maxRequests >= 0)
        QVERIFY2(m_server->requestCount(kPath) <= maxRequests,
                 QByteArray::number(m_server->requestCount(kPath)).constData());
}

void TestInetCtrl::refusedConnection()
{
    QTcpServer probe; // finds a port that nobody listens on once it is closed
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString domain = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    // The port is free once the probe closes, so connecting to it is refused.
    probe.close();

    QCOMPARE(runTransfer(*m_inet, domain), InetCtrl::StateError);
    QCOMPARE(m_inet->ResponseCode(), int(InetCtrl::ConnectionRefusedError));
    QVERIFY(!m_inet->StillExecuting());
}

void TestInetCtrl::noCredentialsToAnotherPort_data()
{
    // Decides whether the redirecting page on the origin itself demands credentials.
    QTest::addColumn<bool>("originAsksFirst");
    QTest::newRow("origin open") << false;
    QTest::newRow("origin asks first") << true;
}

void TestInetCtrl::noCredentialsToAnotherPort()
{
    QFETCH(bool, originAsksFirst);
    TestHttpServer other;
    QVERIFY(other.listen());
    Response protectedPage = Response::page("<html>elsewhere</html>");
    other.setResponse(kPath, protectedPage.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    // The target is the other server, at an absolute URL on the same host but a different port.
    Response redirect = Response::redirect(other.url(kPath));
    if (originAsksFirst)
        redirect.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8());
    m_server->setResponse(kPath, redirect);

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateError);
    // The 401 comes from the other server, which received no credentials.
    QCOMPARE(m_inet->ResponseCode(), 401);
    // The origin gets them with its one request, whether it asks or not.
    QCOMPARE(m_server->requestCount(kPath), 1);
    // The credentials were sent with the very first request to the origin.
    QVERIFY(m_server->requests().constFirst().hasBasicCredentials);
    QVERIFY(!other.requests().isEmpty());
    for (const TestHttpServer::Request &request : other.requests())
        QVERIFY(request.authorization.isEmpty());
}

void TestInetCtrl::sameOriginRedirectKeepsCredentials()
{
    // A relative Location resolves against the origin, so the next hop is the same origin.
    Response redirect = Response::redirect("/logs/neu.html");
    m_server->setResponse(kPath, redirect.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    Response page = Response::page("<html>neu</html>");
    m_server->setResponse("/logs/neu.html", page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateComplete);
    QCOMPARE(readAll(*m_inet), QStringLiteral("<html>neu</html>"));
    // The request after the redirect still carried the credentials.
    QVERIFY(m_server->requests().constLast().hasBasicCredentials);
}

void TestInetCtrl::credentialsOnlyOnOriginHops_data()
{
    // %1: the origin's port, %2: the port of another server. Both serve an
    // open page at /ende; the other one sends /zurueck back to the origin.
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("originRequests");
    QTest::addColumn<int>("otherRequests");

    // The origin sees the statistics path and then /ende.
    QTest::newRow("same origin, relative") << "/ende" << 2 << 0;
    QTest::newRow("same origin, absolute") << "http://127.0.0.1:%1/ende" << 2 << 0;
    // The origin gets one request and the other server serves /ende.
    QTest::newRow("other port") << "http://127.0.0.1:%2/ende" << 1 << 1;
    // The origin's server, but not under the origin's name.
    QTest::newRow("other host name, same port") << "http://localhost:%1/ende" << 2 << 0;
    // The origin, the other server, and then the origin again at /ende: 2 and 1 requests.
    QTest::newRow("other port, then back to the origin")
        << "http://127.0.0.1:%2/zurueck" << 2 << 1;
}

// Every hop is judged on its own: requests to the origin carry the header
// from their first byte on, all others never see it.
void TestInetCtrl::credentialsOnlyOnOriginHops()
{
    QFETCH(QString, location);
    QFETCH(int, originRequests);
    QFETCH(int, otherRequests);
    TestHttpServer other;
    QVERIFY(other.listen());
    // Fills the port placeholders of the row's Location with the two live ports.
    const QByteArray target = location.toLatin1()
                                  .replace("%1", QByteArray::number(m_server->port()))
                                  .replace("%2", QByteArray::number(other.port()));
    m_server->setResponse(kPath, Response::redirect(target));
    m_server->setResponse("/ende", Response::page("<html>ende</html>"));
    other.setResponse("/ende", Response::page("<html>ende</html>"));
    // Absolute URL of /ende on the origin, so the return hop is judged as the origin again.
    other.setResponse("/zurueck", Response::redirect(m_server->url("/ende")));

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateComplete);
    QCOMPARE(readAll(*m_inet), QStringLiteral("<html>ende</html>"));

    const QByteArray origin = m_server->authority().toLatin1();
    QCOMPARE(m_server->requests().size(), originRequests);
    QCOMPARE(other.requests().size(), otherRequests);
    QList<TestHttpServer::Request> all = m_server->requests();
    all += other.requests();
    // The first request always goes to the statistics path.
    QCOMPARE(m_server->requests().constFirst().path, kPath);
    for (const TestHttpServer::Request &request : all) {
        // A request counts as going to the origin only if it reached the origin's port under the
        // origin's Host, so the localhost row, which reaches the same server, must arrive without
        // the header.
        const bool toOrigin = request.localPort == m_server->port() && request.host == origin;
        QCOMPARE(request.authorization,
                 toOrigin ? basicHeader(kLogin, kPassword) : QByteArray());
    }
}

void TestInetCtrl::decodesByDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("utf-8") << QByteArray("text/html; charset=utf-8") << QByteArray("\xc3\xa4\xe2\x82\xac")
                           << QStringLiteral("ä€");
    QTest::newRow("quoted charset") << QByteArray("text/html; charset=\"UTF-8\"")
                                    << QByteArray("\xc3\xa4") << QStringLiteral("ä");
    QTest::newRow("latin-1") << QByteArray("text/html;charset=ISO-8859-1") << QByteArray("\xe4")
                             << QStringLiteral("ä");
    QTest::newRow("none: windows-1252") << QByteArray("text/html") << QByteArray("\xe4\x80")
                                        << QStringLiteral("ä€");
    QTest::newRow("unknown: windows-1252") << QByteArray("text/html; charset=no-such")
                                           << QByteArray("\xe4\x80") << QStringLiteral("ä€");
}

void TestInetCtrl::decodesByDeclaredCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // The body bytes are served unchanged under the row's Content-Type; a missing or unknown
    // charset must fall back to the decoding named in the row.
    m_server->setResponse(kPath, Response::page(body, contentType));

    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateComplete);
    QCOMPARE(readAll(*m_inet), text);
}

void TestInetCtrl::cancelReportsNothing()
{
    Response stalled = Response::page(QByteArray(3000, 'x'));
    // The server stops sending early, so the transfer is still running when Cancel is called.
    stalled.stallAfter = 10;
    m_server->setResponse(kPath, stalled);
    QSignalSpy spy(m_inet.get(), &InetCtrl::StateChanged);

    m_inet->Execute(m_server->authority(), kLogin, kPassword);
    // Execute returns at once, with the transfer still running.
    QVERIFY(m_inet->StillExecuting());
    // Waits until the server has seen the request, so Cancel aborts a connection that is already
    // open.
    QTRY_COMPARE(m_server->requestCount(kPath), 1);
    m_inet->Cancel();
    QVERIFY(!m_inet->StillExecuting());
    // Cancel ends the transfer without any StateChanged, even after waiting 300 ms.
    QVERIFY(!spy.wait(300));
    QString chunk;
    QVERIFY(!m_inet->GetChunk(chunk));
}

// Once a check has ended, the connection that carried its Authorization
// header is closed: kept alive, it would hold the header until the next
// check. That one sends the credentials it is given, nothing older.
void TestInetCtrl::nothingKeptAfterCheck()
{
    // The first check succeeds with the default credentials.
    m_server->setResponse(kPath, Response::page("<html>ok</html>")
                                     .withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    QCOMPARE(runTransfer(*m_inet, m_server->authority()), InetCtrl::StateComplete);

    // The server must see every connection closed before the second check starts.
    QTRY_COMPARE(m_server->openConnections(), 0);
    m_server->clearRequests();
    // The server still expects the first pair, so the second check ends in StateError; only the
    // headers it sent matter.
    QCOMPARE(runTransfer(*m_inet, m_server->authority(), QStringLiteral("anderer"),
                         QStringLiteral("Neu-1")),
             InetCtrl::StateError);
    for (const TestHttpServer::Request &request : m_server->requests())
        QCOMPARE(request.authorization, basicHeader(QStringLiteral("anderer"), QStringLiteral("Neu-1")));
}

void TestInetCtrl::getChunkWithoutResponseFails()
{
    // The non-empty start value shows that GetChunk clears the output when it fails.
    QString chunk = QStringLiteral("old");
    InetCtrl::ReadError error;
    QVERIFY(!m_inet->GetChunk(chunk, InetCtrl::kChunkSize, &error));
    QVERIFY(chunk.isEmpty());
    // Before any transfer there is nothing to read, and the reason is reported as
    // NotReadableError.
    QCOMPARE(error.number, int(InetCtrl::NotReadableError));
    QVERIFY(!error.description.isEmpty());
}

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestInetCtrl)
#include "tst_inetctrl.moc"
