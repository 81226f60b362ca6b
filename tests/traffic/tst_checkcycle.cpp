/*
 * Tests CheckCycle end to end against a local TestHttpServer. For each test, init creates a fresh
 * server that serves a two-month statistics page behind basic authentication, an InetCtrl with no
 * proxy, a cycle that holds references to both the InetCtrl and m_limitWarningShown, and spies on
 * the cycle's statusChanged and finished signals. The tests start checks through runCheck or
 * StartTrafficRequest. They then compare the status texts in order, how many requests reached
 * kPath, and the fields of the reported CheckResult. cleanup tears everything down in reverse
 * order of creation, so nothing outlives what it refers to.
 */
#include "support/testhttpserver.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"

#include <QHostAddress>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Response = TestHttpServer::Response;

namespace {

// The only path the tests serve; the server answers every other path with 404.
const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");

// Status texts as the cycle emits them, each with a leading blank; statusSequence compares them
// exactly and in order.
const QString kStarting = QStringLiteral(" Starte Anfrage an Server...");
const QString kReceiving = QStringLiteral(" Erhalte Daten ...");
const QString kComplete = QStringLiteral(" Daten vollständig");
const QString kFailed = QStringLiteral(" Daten können nicht ausgewertet werden");

// A statistics page with two months, the current one first. With length set,
// a comment before the table pads it to exactly that many characters, so the
// table closes only at the very end of the body.
QByteArray statisticsPage(const QByteArray &currentMonth, int length = 0)
{
    // The current month (Mai 2024) comes first, as on the hoster's page; the evaluated listing
    // puts April first, so the tests can see the reversal.
    const QByteArray table =
        "<TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
        "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
        "<tr><td>Mai 2024</td><td>" + currentMonth + "</td><td>12</td></tr>\r\n"
        "<tr><td>April 2024</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE>";
    // The padding dashes lie between "<!--" and "-->", so they stay inside an HTML comment. With
    // length 0, padding is qMax(0, negative) = 0 and the page is just head plus tail; a length
    // shorter than head plus tail also gives padding 0.
    const QByteArray head = "<html><body><!--";
    const QByteArray tail = "-->" + table + "</body></html>";
    const qsizetype padding = qMax<qsizetype>(0, length - head.size() - tail.size());
    return head + QByteArray(padding, '-') + tail;
}

// Binds a free local port and returns it as a domain. The probe closes when it goes out of scope,
// so a connection to that port is refused. Returns an empty string when nothing could be bound.
QString closedPortDomain()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

} // namespace

// Each test slot runs between a fresh init and cleanup, so no server, cycle or spy carries over
// from one test to the next.
class TestCheckCycle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusSequence_data();
    void statusSequence();
    void evaluatesWholeBodyOnce();
    void fieldsReachServerUnchanged();
    void settingsComplete_data();
    void settingsComplete();
    void refusals_data();
    void refusals();
    void cancelTransfer();
    void resultCarriesLimit();
    void limitWarningDueOnce_data();
    void limitWarningDueOnce();

private:
    // Starts a check of m_request and waits for its result. False when the
    // check was refused or nothing was reported.
    bool runCheck();
    void servePage(const QByteArray &body);

    // The cycle keeps a reference to m_limitWarningShown, so the tests read it directly to see
    // whether a check set it.
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<InetCtrl> m_inet;
    bool m_limitWarningShown = false;
    // Holds references to *m_inet and m_limitWarningShown, so it must be destroyed before m_inet,
    // which cleanup does.
    std::unique_ptr<CheckCycle> m_cycle;
    std::unique_ptr<QSignalSpy> m_statuses;
    std::unique_ptr<QSignalSpy> m_results;
    // Rebuilt in init with the server's current authority; tests change single fields before a
    // check.
    CheckRequest m_request;
};

void TestCheckCycle::init()
{
    m_server = std::make_unique<TestHttpServer>();
    // A failing QVERIFY here fails the test before anything else is built.
    QVERIFY(m_server->listen());
    m_inet = std::make_unique<InetCtrl>();
    m_inet->setProxy(QNetworkProxy::NoProxy);
    m_limitWarningShown = false;
    m_cycle = std::make_unique<CheckCycle>(*m_inet, m_limitWarningShown);
    m_statuses = std::make_unique<QSignalSpy>(m_cycle.get(), &CheckCycle::statusChanged);
    m_results = std::make_unique<QSignalSpy>(m_cycle.get(), &CheckCycle::finished);
    // Built after listen, so authority() already carries the real port.
    m_request = {.domain = m_server->authority(),
                 .login = kLogin,
                 .password = kPassword,
                 .limitField = QStringLiteral("1000")};
    // Default page with current traffic 500; tests that need another body call servePage again,
    // which replaces the response for kPath.
    servePage(statisticsPage("500"));
}

void TestCheckCycle::cleanup()
{
    // The spies watch m_cycle, so they go first; then the cycle, before the InetCtrl and flag it
    // refers to; the server goes last.
    m_results.reset();
    m_statuses.reset();
    m_cycle.reset();
    m_inet.reset();
    m_server.reset();
}

bool TestCheckCycle::runCheck()
{
    // Counts the results before starting. A refused start short-circuits with no wait. Otherwise
    // wait returns at the first finished signal (at most 20 s), and exactly one new result must
    // have arrived.
    const qsizetype before = m_results->size();
    return m_cycle->StartTrafficRequest(m_request) && m_results->wait(20000)
        && m_results->size() == before + 1;
}

void TestCheckCycle::servePage(const QByteArray &body)
{
    // The page requires kLogin and kPassword as basic credentials, so a request with another
    // password gets 401.
    Response page = Response::page(body);
    m_server->setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
}

static QStringList texts(const QSignalSpy &spy)
{
    // Collects the first argument of each recorded signal, which for statusChanged is the status
    // text.
    QStringList list;
    for (const QList<QVariant> &signal : spy)
        list.append(signal.at(0).toString());
    return list;
}

static CheckResult lastResult(const QSignalSpy &spy)
{
    // Reads the newest finished signal; callers only use it after a successful runCheck or wait,
    // so the spy is not empty.
    return spy.constLast().at(0).value<CheckResult>();
}

void TestCheckCycle::statusSequence_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("domain"); // empty: the test server
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("requests");  // at the test server
    QTest::addColumn<int>("errorCode"); // of the result; 0 for a page that is not evaluable

    const QByteArray page = statisticsPage("500");
    QTest::newRow("statistics page")
        << page << "" << kPassword << QStringList{kStarting, kReceiving, kComplete} << 1 << 0;
    QTest::newRow("empty body")
        << QByteArray() << "" << kPassword
        << QStringList{kStarting, kReceiving, kComplete, kFailed} << 1 << 0;
    QTest::newRow("not the statistics page")
        << QByteArray("<html>Anmeldung</html>") << "" << kPassword
        << QStringList{kStarting, kReceiving, kComplete, kFailed} << 1 << 0;
    // The server counts two requests for one check (the original and one retry), and the result
    // carries the 401 status as its error code.
    QTest::newRow("wrong password: one retry")
        << page << "" << "falsch" << QStringList{kStarting, kFailed} << 2 << 401;
    // The connection goes to the closed probe port, so the test server sees no request at all.
    QTest::newRow("refused connection")
        << page << closedPortDomain() << kPassword << QStringList{kStarting, kFailed} << 0
        << int(InetCtrl::ConnectionRefusedError);
    // A domain with a path is rejected before any connection is made.
    QTest::newRow("invalid domain: nothing sent")
        << page << "127.0.0.1/logs" << kPassword << QStringList{kStarting, kFailed} << 0
        << int(InetCtrl::InvalidDomainError);
}

void TestCheckCycle::statusSequence()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, domain);
    QFETCH(QString, password);
    QFETCH(QStringList, statuses);
    QFETCH(int, requests);
    QFETCH(int, errorCode);
    servePage(body);
    // An empty domain in the row keeps the test server's authority from init.
    if (!domain.isEmpty())
        m_request.domain = domain;
    m_request.password = password;

    QVERIFY(runCheck());
    QCOMPARE(texts(*m_statuses), statuses);
    QCOMPARE(m_server->requestCount(kPath), requests);
    QVERIFY(!m_cycle->isRunning());
    const CheckResult result = lastResult(*m_results);
    // Success is read from the last status, so the body rows that end in kFailed expect a result
    // that is not ok and still has error code 0 and an empty error text.
    const bool failed = statuses.constLast() == kFailed;
    QCOMPARE(result.ok(), !failed);
    QCOMPARE(result.errorCode, errorCode);
    QCOMPARE(result.errorText.isEmpty(), errorCode == 0);
    // The error text must never echo the password that was sent.
    QVERIFY(!result.errorText.contains(password));
    // Exactly one result, also for a failure.
    QTest::qWait(50);
    // The 50 ms wait above gives a second finished signal the chance to arrive before the count.
    QCOMPARE(m_results->size(), 1);
}

// The page is padded to 2500 bytes and the table closes only at its last bytes. A result with both
// months therefore shows that the whole body was evaluated, and runCheck shows it was reported
// once.
void TestCheckCycle::evaluatesWholeBodyOnce()
{
    const QByteArray page = statisticsPage("500", 2500);
    // Checks that the padding arithmetic in statisticsPage produced exactly the requested length.
    QCOMPARE(page.size(), 2500);
    servePage(page);

    QVERIFY(runCheck());
    const CheckResult result = lastResult(*m_results);
    QVERIFY(result.ok());
    QCOMPARE(result.statistics.months.size(), 2);
    QCOMPARE(result.statistics.currentTraffic, 500.0f);
    QCOMPARE(result.statistics.listing,
             QStringLiteral("april 2024 1.234,5 10\r\nmai 2024 500 12\r\n"));
}

void TestCheckCycle::fieldsReachServerUnchanged()
{
    // The login and password contain backslashes, percent signs, "@", "/", "#" and a colon in the
    // password. The server decodes the basic credentials, so comparing bytes shows that nothing
    // was escaped or altered on the way.
    const QString login = QStringLiteral("kunde@example.com\\%"); // Basic forbids ":" in logins
    const QString password = QStringLiteral("p@ss:/w\\n%41#\\");
    Response page = Response::page(statisticsPage("500"));
    m_server->setResponse(kPath, page.withBasicAuth(login.toUtf8(), password.toUtf8()));
    m_request.login = login;
    m_request.password = password;

    QVERIFY(runCheck());
    QVERIFY(lastResult(*m_results).ok());
    const TestHttpServer::Request last = m_server->requests().constLast();
    QCOMPARE(last.user, login.toUtf8());
    QCOMPARE(last.password, password.toUtf8());
    QCOMPARE(last.host, m_server->authority().toLatin1());
}

void TestCheckCycle::settingsComplete_data()
{
    // Field order differs from CheckRequest's member order; settingsComplete maps the indices. The
    // rows show that the limit may be empty and that a lone blank counts as filled.
    QTest::addColumn<QStringList>("fields"); // domain, limit, login, password
    QTest::addColumn<bool>("complete");
    QTest::newRow("all filled") << QStringList{"a", "1", "b", "c"} << true;
    QTest::newRow("limit empty") << QStringList{"a", "", "b", "c"} << true;
    QTest::newRow("blanks count") << QStringList{" ", "", " ", " "} << true;
    QTest::newRow("domain empty") << QStringList{"", "1", "b", "c"} << false;
    QTest::newRow("login empty") << QStringList{"a", "1", "", "c"} << false;
    QTest::newRow("password empty") << QStringList{"a", "1", "b", ""} << false;
}

void TestCheckCycle::settingsComplete()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, complete);
    // Index 1 is the limit, so it goes to limitField, not to login.
    const CheckRequest request{.domain = fields[0],
                               .login = fields[2],
                               .password = fields[3],
                               .limitField = fields[1]};
    QCOMPARE(CheckCycle::SettingsComplete(request), complete);
}

void TestCheckCycle::refusals_data()
{
    // Indices follow the settingsComplete columns; the limit (1) is absent because an empty limit
    // is not refused.
    QTest::addColumn<int>("emptyField"); // -1: none, the first transfer still runs
    QTest::newRow("domain empty") << 0;
    QTest::newRow("login empty") << 2;
    QTest::newRow("password empty") << 3;
    QTest::newRow("transfer running") << -1;
}

void TestCheckCycle::refusals()
{
    QFETCH(int, emptyField);
    int requestsBefore = 0;
    CheckRequest request = m_request;
    if (emptyField == 0)
        request.domain.clear();
    else if (emptyField == 2)
        request.login.clear();
    else if (emptyField == 3)
        request.password.clear();
    // The stalled response sends only 10 bytes and then keeps the connection open and silent, so
    // the first check stays running. QTRY waits until the server has recorded its request.
    if (emptyField < 0) {
        Response stalled = Response::page(statisticsPage("500"));
        stalled.stallAfter = 10;
        m_server->setResponse(kPath, stalled);
        // Starts with the complete m_request, so only the second call below is expected to be
        // refused.
        QVERIFY(m_cycle->StartTrafficRequest(m_request));
        QTRY_COMPARE(m_server->requestCount(kPath), 1);
        requestsBefore = 1;
    }
    // Counted after the first start, so only signals from the refused call could change the count.
    const qsizetype statusesBefore = m_statuses->size();

    QVERIFY(!m_cycle->StartTrafficRequest(request));
    // Gives any queued status, request or result time to show up before the counts are compared.
    QTest::qWait(50);
    QCOMPARE(m_statuses->size(), statusesBefore);
    QCOMPARE(m_server->requestCount(kPath), requestsBefore);
    // Also holds in the running case, because the stalled first check never finishes.
    QVERIFY(m_results->isEmpty());
}

void TestCheckCycle::cancelTransfer()
{
    m_cycle->CancelTransfer(); // idle: must return
    QVERIFY(!m_cycle->isRunning());

    Response stalled = Response::page(statisticsPage("500"));
    stalled.stallAfter = 10;
    m_server->setResponse(kPath, stalled);
    // The check stays running because the server stalls after 10 bytes.
    QVERIFY(m_cycle->StartTrafficRequest(m_request));
    QTRY_COMPARE(m_server->requestCount(kPath), 1);
    QVERIFY(m_cycle->isRunning());
    m_cycle->CancelTransfer();
    QVERIFY(!m_cycle->isRunning());
    // A cancelled check reports no result, and the only status ever emitted is the starting one.
    QVERIFY(!m_results->wait(200));
    QCOMPARE(texts(*m_statuses), QStringList{kStarting});
}

// The limit travels with the request: a later edit of the field does not
// change the check that already runs.
void TestCheckCycle::resultCarriesLimit()
{
    // "1 000,5" evaluates to 1000: the blank is skipped and the comma ends the number.
    m_request.limitField = QStringLiteral("1 000,5");
    QVERIFY(m_cycle->StartTrafficRequest(m_request));
    // Changed after the start; the result must still use the 1000 taken when the check began.
    m_request.limitField = QStringLiteral("7");
    QVERIFY(m_results->wait(20000));
    const CheckResult result = lastResult(*m_results);
    QVERIFY(result.ok());
    QCOMPARE(result.statistics.limit, 1000.0f);
}

void TestCheckCycle::limitWarningDueOnce_data()
{
    QTest::addColumn<QByteArray>("current"); // of the limit 1000
    QTest::addColumn<bool>("due");

    // 900 of 1000 is exactly 90 % and not above it; "900,5" reads as 900.5, which is above.
    QTest::newRow("at 90 %") << QByteArray("900") << false;
    QTest::newRow("above 90 %") << QByteArray("900,5") << true;
}

// Only the first result above the threshold in a run asks for the warning.
void TestCheckCycle::limitWarningDueOnce()
{
    QFETCH(QByteArray, current);
    QFETCH(bool, due);
    servePage(statisticsPage(current));

    // The first check sets m_limitWarningShown only when the warning is due. The second check of
    // the same page must not ask again, and the flag keeps its value.
    QVERIFY(runCheck());
    QCOMPARE(lastResult(*m_results).limitWarningDue, due);
    QCOMPARE(m_limitWarningShown, due);
    QVERIFY(runCheck());
    QVERIFY(lastResult(*m_results).ok());
    QCOMPARE(lastResult(*m_results).limitWarningDue, false);
    QCOMPARE(m_limitWarningShown, due);
}

QTEST_GUILESS_MAIN(TestCheckCycle)
#include "tst_checkcycle.moc"
