// Whole checks against servers that misbehave on purpose: each must end in
// one failure result with the failure status, or in a correct evaluation,
// with the event loop running throughout.

#include "support/checkrecorder.h"
#include "support/testhttpserver.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using Response = TestHttpServer::Response;
Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");
const QString kLimit = QStringLiteral("1000");
constexpr int kShortTimeoutMs = 300;

const QString kComplete = QStringLiteral(" Daten vollständig");
const QString kFailed = QStringLiteral(" Daten können nicht ausgewertet werden");

QByteArray tableHead()
{
    return "<TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
           "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n";
}

// The statistics page of two months, May (500 MB) the current one, with
// around put before and after the table.
QByteArray statisticsPage(const QByteArray &around = {})
{
    return "<html><body>" + around + tableHead()
        + "<tr><td>Mai 2024</td><td>500</td><td>12</td></tr>\r\n"
          "<tr><td>April 2024</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE>"
        + around + "</body></html>";
}

// Bytes of every value 0 to 255, NULs included, from a fixed seed.
QByteArray binaryGarbage(qsizetype size)
{
    QRandomGenerator generator(20240501);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// The highest resident set size of this process so far, in bytes; -1 when
// the system does not say.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Lets the peak start again from the present resident size, so that what
// earlier tests used does not hide the growth of the next one.
void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// A self-signed certificate for 127.0.0.1, valid for a day, made with the
// openssl program in dir under the given name; nothing when that failed.
std::optional<QSslConfiguration> makeServerCertificate(const QString &dir, const QString &name)
{
    const QString keyPath = dir + u'/' + name + QStringLiteral(".key");
    const QString certificatePath = dir + u'/' + name + QStringLiteral(".pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSslKey key(&keyFile, QSsl::Rsa);
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath);
    if (key.isNull() || certificates.size() != 1)
        return std::nullopt;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificates[0]);
    config.setPrivateKey(key);
    return config;
}

Response protectedResponse(Response response, const QString &password = kPassword)
{
    return response.withBasicAuth(kLogin.toUtf8(), password.toUtf8());
}

// Counts the passes of the event loop while it runs: a zero-interval timer
// fires once per pass, also inside processEvents().
class LoopCounter {
public:
    LoopCounter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_passes; });
        m_timer.start();
    }
    int passes() const { return m_passes; }

private:
    QTimer m_timer;
    int m_passes = 0;
};

} // namespace

class TestHostileServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First, so that no earlier test has raised the memory peak.
    void hugeBodyStopsAtLimit();
    void endsInFailure_data();
    void endsInFailure();
    void evaluatesDespiteNoise_data();
    void evaluatesDespiteNoise();
    void wrongPasswordIsTriedOnce();
    void redirectElsewhereGetsNoCredentials_data();
    void redirectElsewhereGetsNoCredentials();
    void redirectToHttpsOnSameHost_data();
    void redirectToHttpsOnSameHost();
    void redirectBackToHttpIsRefused();
    void hundredThousandMonths();

private:
    void makeCheck();
    // Starts a check and waits until the transfer has reported its end and
    // the cycle has handled it; false when nothing was reported.
    bool runCheck(int waitMs = 30000);
    void verifyFailureShown();
    void verifyNothingElseTouched();

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<InetCtrl> m_inet;
    bool m_limitWarningShown = false;
    std::unique_ptr<CheckCycle> m_cycle;
    std::unique_ptr<CheckRecorder> m_record;
    CheckRequest m_request;
    int m_loopPasses = 0;
    QString m_domainField;
    QSslConfiguration m_defaultTls;
};

void TestHostileServer::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_defaultTls = QSslConfiguration::defaultConfiguration();
}

void TestHostileServer::init()
{
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_domainField = m_server->authority();
    makeCheck();
}

// A new transfer and cycle for a check of m_domainField, so that they take
// up the process's TLS settings as they are now.
void TestHostileServer::makeCheck()
{
    m_record.reset();
    m_cycle.reset();
    m_inet = std::make_unique<InetCtrl>();
    m_inet->setProxy(QNetworkProxy::NoProxy);
    m_inet->setRequestTimeout(kShortTimeoutMs);
    m_request = {.domain = m_domainField, .login = kLogin, .password = kPassword, .limitField = kLimit};
    m_cycle = std::make_unique<CheckCycle>(*m_inet, m_limitWarningShown);
    m_record = std::make_unique<CheckRecorder>(*m_cycle);
    m_loopPasses = 0;
}

void TestHostileServer::cleanup()
{
    m_record.reset();
    m_cycle.reset();
    m_inet.reset();
    m_server.reset();
    QSslConfiguration::setDefaultConfiguration(m_defaultTls);
}

bool TestHostileServer::runCheck(int waitMs)
{
    const LoopCounter counter;
    const bool reported = m_record->run(m_request, waitMs);
    m_loopPasses = counter.passes();
    return reported;
}

void TestHostileServer::verifyFailureShown()
{
    QVERIFY(!m_record->statusTexts.isEmpty());
    QCOMPARE(m_record->statusTexts.constLast(), kFailed);
    QCOMPARE(m_record->results.size(), 1);
    QVERIFY(!m_record->results[0].ok());
    QVERIFY(!m_record->results[0].errorText.contains(kPassword));
}

// The transfer has ended, and the window was served while it ran.
void TestHostileServer::verifyNothingElseTouched()
{
    QVERIFY(!m_inet->StillExecuting());
    QVERIFY(m_loopPasses > 0);
    QVERIFY(!m_inet->ResponseInfo().contains(kPassword));
}

// A body of 1 GiB, made while it is read: InetCtrl stops at its limit and
// holds no more than that.
void TestHostileServer::hugeBodyStopsAtLimit()
{
    constexpr qint64 kGiB = qint64(1) << 30;
    Response huge = Response::page(statisticsPage());
    huge.streamedSize = kGiB;
    m_server->setResponse(kPath, protectedResponse(huge));
    // Only the size is under test here, not the time-out.
    m_inet->setRequestTimeout(InetCtrl::kRequestTimeoutSeconds * 1000);
    resetPeakResident();
    const qint64 peakBefore = peakResidentBytes();

    QVERIFY(runCheck(120000));
    const qint64 peakAfter = peakResidentBytes();

    verifyFailureShown();
    verifyNothingElseTouched();
    QCOMPARE(m_inet->ResponseCode(), int(InetCtrl::BodyTooLargeError));
    QVERIFY(m_server->streamedBytes() >= InetCtrl::kMaxBodyBytes);
    QVERIFY(m_server->streamedBytes() < kGiB / 8);
    if (peakBefore < 0 || peakAfter < 0)
        QSKIP("The system does not report the peak resident size");
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory and quarantine make the peak meaningless");
#endif
    const qint64 growth = peakAfter - peakBefore;
    QVERIFY2(growth < 4 * InetCtrl::kMaxBodyBytes,
             qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
}

void TestHostileServer::endsInFailure_data()
{
    QTest::addColumn<Response>("response");
    // ResponseCode; -1: any error. 0: Qt takes the body as complete, and the
    // evaluation refuses what it got.
    QTest::addColumn<int>("code");

    Response stalled = protectedResponse(Response::page(statisticsPage()));
    stalled.stallAfter = 20;
    QTest::newRow("a few bytes, then nothing") << stalled << int(InetCtrl::TimeoutError);

    Response halfHead;
    halfHead.raw = "HTTP/1.1 200 OK\r\nContent-Ty";
    QTest::newRow("half a head, then nothing") << halfHead << int(InetCtrl::TimeoutError);

    Response silent;
    silent.raw = "never sent";
    silent.stallAfter = 0;
    QTest::newRow("connected, never a byte") << silent << int(InetCtrl::TimeoutError);

    Response reset = protectedResponse(Response::page(statisticsPage(QByteArray(4000, ' '))));
    reset.resetAfter = 300;
    QTest::newRow("reset mid-body") << reset << -1;

    Response resetAtOnce;
    resetAtOnce.raw = "unused";
    resetAtOnce.resetAfter = 0;
    QTest::newRow("reset before the head") << resetAtOnce << -1;

    Response shortBody;
    shortBody.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + statisticsPage();
    shortBody.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("closed before the announced length")
        << shortBody << int(InetCtrl::ConnectionClosedError);

    Response badChunks;
    badChunks.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "zz\r\n" + statisticsPage() + "\r\n0\r\n\r\n";
    badChunks.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("chunk size not hexadecimal") << badChunks << int(InetCtrl::NoError);

    Response endlessChunk;
    endlessChunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "ffffffffffffffffff\r\n" + statisticsPage();
    endlessChunk.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("chunk size beyond any number") << endlessChunk << int(InetCtrl::NoError);

    Response cutChunks;
    cutChunks.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "10\r\n0123456789abcdef\r\n10\r\n0123";
    cutChunks.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("chunked body cut by a close") << cutChunks << int(InetCtrl::ConnectionClosedError);

    Response garbageHead;
    garbageHead.raw = binaryGarbage(2000);
    garbageHead.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("binary garbage instead of a head") << garbageHead << -1;

    QTest::newRow("binary garbage as the page")
        << protectedResponse(Response::page(binaryGarbage(64 * 1024), "application/octet-stream"))
        << int(InetCtrl::NoError);

    // The server's error page is never evaluated, even one that holds a table.
    QTest::newRow("403") << Response::error(403, "Forbidden", statisticsPage()) << 403;
    QTest::newRow("404") << Response::error(404, "Not Found", statisticsPage()) << 404;
    QTest::newRow("500") << protectedResponse(Response::error(500, "Internal Server Error"))
                         << 500;
    QTest::newRow("redirect to itself") << Response::redirect(kPath)
                                        << int(InetCtrl::TooManyRedirectsError);
    QTest::newRow("redirect with query to itself")
        << protectedResponse(Response::redirect(kPath + "?again", 301))
        << int(InetCtrl::TooManyRedirectsError);
    QTest::newRow("redirect without a location")
        << protectedResponse(Response::error(302, "Found", statisticsPage()))
        << int(InetCtrl::NetworkError);
}

void TestHostileServer::endsInFailure()
{
    QFETCH(Response, response);
    QFETCH(int, code);
    m_server->setResponse(kPath, response);

    QVERIFY(runCheck());
    verifyFailureShown();
    verifyNothingElseTouched();
    if (code >= 0)
        QCOMPARE(m_inet->ResponseCode(), code);
    else
        QVERIFY(m_inet->ResponseCode() != InetCtrl::NoError);
}

void TestHostileServer::evaluatesDespiteNoise_data()
{
    QTest::addColumn<Response>("response");

    const QByteArray page = statisticsPage();
    QTest::newRow("unknown charset") << Response::page(page, "text/html; charset=no-such-set");
    QTest::newRow("charset of control bytes")
        << Response::page(page, "text/html; charset=\"\x01\x7f\xff\"");
    QTest::newRow("empty charset") << Response::page(page, "text/html; charset=");
    QTest::newRow("invalid UTF-8 in a UTF-8 page")
        << Response::page(statisticsPage("\xff\xfe\xc3(\xe2\x82"), "text/html; charset=utf-8");
    QTest::newRow("NULs and binary junk around the table")
        << Response::page(statisticsPage("\0\0\x01" + binaryGarbage(3000).replace('<', 'x')));
    Response tinyChunks = Response::page(page);
    tinyChunks.framing = TestHttpServer::Framing::Chunked;
    tinyChunks.chunkSize = 1;
    QTest::newRow("chunks of one byte") << tinyChunks;
    Response closeDelimited = Response::page(page);
    closeDelimited.framing = TestHttpServer::Framing::CloseDelimited;
    QTest::newRow("no length, ends with the connection") << closeDelimited;
}

void TestHostileServer::evaluatesDespiteNoise()
{
    QFETCH(Response, response);
    m_server->setResponse(kPath, protectedResponse(response));

    QVERIFY(runCheck());
    QCOMPARE(m_record->statusTexts.constLast(), kComplete);
    QCOMPARE(m_record->successes().size(), 1);
    const StatisticsResult result = m_record->successes()[0];
    QCOMPARE(result.months.size(), 2);
    QCOMPARE(result.months[0].label, QStringLiteral("april 2024"));
    QCOMPARE(result.months[0].value, 1234.5f);
    QCOMPARE(result.months[1].label, QStringLiteral("mai 2024"));
    QCOMPARE(result.currentTraffic, 500.0f);
    verifyNothingElseTouched();
}

// A refused login is answered once, never in a loop.
void TestHostileServer::wrongPasswordIsTriedOnce()
{
    m_server->setResponse(kPath, protectedResponse(Response::page(statisticsPage()), "anders"));

    QVERIFY(runCheck());
    verifyFailureShown();
    verifyNothingElseTouched();
    QCOMPARE(m_inet->ResponseCode(), 401);
    // Sent with the first request, answered once more on its 401.
    QCOMPARE(m_server->requestCount(kPath), 2);
    QCOMPARE(m_server->requests()[0].password, kPassword.toUtf8());
    QCOMPARE(m_server->requests()[1].password, kPassword.toUtf8());
    // Nothing more arrives later either.
    QTest::qWait(200);
    QCOMPARE(m_server->requestCount(kPath), 2);
}

void TestHostileServer::redirectElsewhereGetsNoCredentials_data()
{
    QTest::addColumn<QString>("targetHost");
    QTest::addColumn<bool>("originAsksFirst");

    QTest::newRow("other port") << "127.0.0.1" << false;
    QTest::newRow("other port, after the login") << "127.0.0.1" << true;
    QTest::newRow("other host name") << "localhost" << false;
    QTest::newRow("other host name, after the login") << "localhost" << true;
}

void TestHostileServer::redirectElsewhereGetsNoCredentials()
{
    QFETCH(QString, targetHost);
    QFETCH(bool, originAsksFirst);
    TestHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.setResponse(kPath, protectedResponse(Response::page(statisticsPage())));
    const QByteArray target =
        "http://" + targetHost.toLatin1() + ':' + QByteArray::number(elsewhere.port()) + kPath;
    Response redirect = Response::redirect(target);
    m_server->setResponse(kPath, originAsksFirst ? protectedResponse(redirect) : redirect);

    QVERIFY(runCheck());
    verifyFailureShown();
    verifyNothingElseTouched();
    QCOMPARE(m_inet->ResponseCode(), 401);
    // The origin gets them with its one request, whether it asks or not.
    QCOMPARE(m_server->requestCount(kPath), 1);
    QVERIFY(m_server->requests().constFirst().hasBasicCredentials);
    QVERIFY(!elsewhere.requests().isEmpty());
    for (const TestHttpServer::Request &request : elsewhere.requests())
        QVERIFY(request.authorization.isEmpty());
}

void TestHostileServer::redirectToHttpsOnSameHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("301, trusted certificate") << 301 << true;
    QTest::newRow("302, trusted certificate") << 302 << true;
    QTest::newRow("302, certificate not trusted") << 302 << false;
}

// The site on http port 80 sends the browser to https port 443 of the same
// host, which asks for the login: the credentials go there, encrypted, and
// only when its certificate is trusted.
void TestHostileServer::redirectToHttpsOnSameHost()
{
    QFETCH(int, status);
    QFETCH(bool, trusted);
    // Ports below 1024 need root, and another program may hold them.
    m_server = std::make_unique<TestHttpServer>();
    if (!m_server->listen(80))
        QSKIP(qPrintable(QStringLiteral("cannot listen on http port 80: ")
                         + m_server->errorString()));
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::optional<QSslConfiguration> serverTls =
        makeServerCertificate(dir.path(), QStringLiteral("server"));
    QVERIFY2(serverTls, "openssl could not make a certificate");
    // The one the process trusts; the server shows another one when it is not.
    const std::optional<QSslConfiguration> trustedTls =
        trusted ? serverTls : makeServerCertificate(dir.path(), QStringLiteral("other"));
    QVERIFY2(trustedTls, "openssl could not make a certificate");
    TestHttpServer secure;
    if (!secure.listenTls(*serverTls, 443))
        QSKIP(qPrintable(QStringLiteral("cannot listen on https port 443: ")
                         + secure.errorString()));
    m_server->setResponse(kPath, Response::redirect("https://127.0.0.1" + kPath, status));
    secure.setResponse(kPath, protectedResponse(Response::page(statisticsPage())));

    QSslConfiguration processTls = QSslConfiguration::defaultConfiguration();
    processTls.addCaCertificate(trustedTls->localCertificate());
    QSslConfiguration::setDefaultConfiguration(processTls);
    m_domainField = QStringLiteral("127.0.0.1");
    makeCheck();
    QSignalSpy states(m_inet.get(), &InetCtrl::StateChanged);

    QVERIFY(runCheck());
    verifyNothingElseTouched();
    QCOMPARE(states.size(), 1);
    const QByteArray header = "Basic " + (kLogin + u':' + kPassword).toUtf8().toBase64();
    // The origin gets the login with its one request, as curl --user sends it.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests()[0].authorization, header);
    if (!trusted) {
        QCOMPARE(states[0][0].toInt(), InetCtrl::StateError);
        verifyFailureShown();
        QCOMPARE(m_inet->ResponseCode(), int(InetCtrl::SecureConnectionError));
        QVERIFY(secure.requests().isEmpty());
        return;
    }
    QCOMPARE(states[0][0].toInt(), InetCtrl::StateComplete);
    QCOMPARE(m_record->statusTexts.constLast(), kComplete);
    QCOMPARE(m_record->successes().size(), 1);
    QCOMPARE(m_record->successes()[0].currentTraffic, 500.0f);
    QCOMPARE(secure.requests().size(), 1);
    QCOMPARE(secure.requests()[0].authorization, header);
}

// Once on https, a redirect back to http is refused before anything is sent
// there; the https hop on another port gets no credentials either.
void TestHostileServer::redirectBackToHttpIsRefused()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::optional<QSslConfiguration> serverTls =
        makeServerCertificate(dir.path(), QStringLiteral("server"));
    QVERIFY2(serverTls, "openssl could not make a certificate");
    TestHttpServer secure;
    QVERIFY(secure.listenTls(*serverTls));
    QSslConfiguration processTls = QSslConfiguration::defaultConfiguration();
    processTls.addCaCertificate(serverTls->localCertificate());
    QSslConfiguration::setDefaultConfiguration(processTls);
    makeCheck();
    m_server->setResponse(kPath, Response::redirect(secure.url(kPath)));
    secure.setResponse(kPath, Response::redirect(m_server->url("/zurueck")));
    m_server->setResponse("/zurueck", protectedResponse(Response::page(statisticsPage())));

    QVERIFY(runCheck());
    verifyFailureShown();
    verifyNothingElseTouched();
    QCOMPARE(m_inet->ResponseCode(), int(InetCtrl::InsecureRedirectError));
    QCOMPARE(secure.requests().size(), 1);
    QVERIFY(secure.requests()[0].authorization.isEmpty());
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests()[0].path, kPath);
}

// 100 000 months are all evaluated, and the evaluation lets the event loop
// run while it splits the page.
void TestHostileServer::hundredThousandMonths()
{
    constexpr int kMonths = 100000;
    QByteArray page = "<html><body>" + tableHead();
    for (int row = 0; row < kMonths; ++row) {
        // The newest month comes first; month n has n MB and n + 1 hits.
        const QByteArray month = QByteArray::number(kMonths - 1 - row);
        page += "<tr><td>Monat " + month + "</td><td>" + month + "</td><td>"
            + QByteArray::number(kMonths - row) + "</td></tr>\r\n";
    }
    page += "</TABLE></body></html>";
    m_server->setResponse(kPath, protectedResponse(Response::page(page)));
    m_request.limitField = QStringLiteral("1000000");

    QVERIFY(runCheck(120000));
    QCOMPARE(m_record->statusTexts.constLast(), kComplete);
    QCOMPARE(m_record->successes().size(), 1);
    const StatisticsResult result = m_record->successes()[0];
    QVERIFY(result.ok);
    QCOMPARE(result.months.size(), kMonths);
    for (int index : {0, 1, kMonths / 2, kMonths - 1}) {
        QCOMPARE(result.months[index].label, QStringLiteral("monat %1").arg(index));
        QCOMPARE(result.months[index].value, float(index));
        QCOMPARE(result.months[index].thirdCell, QString::number(index + 1));
    }
    QCOMPARE(result.currentTraffic, float(kMonths - 1));
    QVERIFY(result.listing.startsWith(QStringLiteral("monat 0 0 1\r\nmonat 1 1 2\r\n")));
    verifyNothingElseTouched();
}

QTEST_GUILESS_MAIN(TestHostileServer)

#include "tst_hostileserver.moc"
