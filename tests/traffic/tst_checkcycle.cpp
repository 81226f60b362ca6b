#include "common/appstate.h"
#include "support/recordingcheckhost.h"
#include "support/recordingmessageboxes.h"
#include "support/testhttpserver.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"

#include <QHostAddress>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using Response = TestHttpServer::Response;

namespace {

const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");

const QString kStarting = QStringLiteral(" Starte Anfrage an Server...");
const QString kReceiving = QStringLiteral(" Erhalte Daten ...");
const QString kComplete = QStringLiteral(" Daten vollständig");
const QString kFailed = QStringLiteral(" Daten können nicht ausgewertet werden");
const QString kFailureText = QStringLiteral(
    "Bei den erhaltenen Daten handelt es sich offenbar nicht um Ihre Web-Statistik.\r\r"
    "Bitte überprüfen Sie Domain-Namen, Login, Passwort und ggf. auch Ihre Verbindung.");

// A statistics page with two months, the current one first. With length set,
// a comment before the table pads it to exactly that many characters, so the
// table closes only at the very end of the body.
QByteArray statisticsPage(const QByteArray &currentMonth, int length = 0)
{
    const QByteArray table =
        "<TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
        "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
        "<tr><td>Mai 2024</td><td>" + currentMonth + "</td><td>12</td></tr>\r\n"
        "<tr><td>April 2024</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE>";
    const QByteArray head = "<html><body><!--";
    const QByteArray tail = "-->" + table + "</body></html>";
    const qsizetype padding = qMax<qsizetype>(0, length - head.size() - tail.size());
    return head + QByteArray(padding, '-') + tail;
}

QString closedPortDomain()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

} // namespace

class TestCheckCycle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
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
    void limitWarning_data();
    void limitWarning();
    void autostop_data();
    void autostop();
    void survivesDeletionDuringRead();
    void survivesDeletionDuringWarningBox();

private:
    // Starts a check and waits until the transfer has reported its end and
    // the cycle has handled it. False when nothing was reported.
    bool runCheck();
    void servePage(const QByteArray &body);

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<InetCtrl> m_inet;
    AppState m_state;
    RecordingCheckHost m_host;
    RecordingMessageBoxes m_boxes;
    std::unique_ptr<CheckCycle> m_cycle;
};

void TestCheckCycle::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestCheckCycle::init()
{
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_inet = std::make_unique<InetCtrl>();
    m_inet->setProxy(QNetworkProxy::NoProxy);
    m_state = AppState();
    m_host = RecordingCheckHost();
    m_host.fields = {m_server->authority(), QStringLiteral("1000"), kLogin, kPassword};
    m_boxes = RecordingMessageBoxes();
    m_cycle = std::make_unique<CheckCycle>(m_state, m_host, m_boxes, *m_inet);
    servePage(statisticsPage("500"));
}

void TestCheckCycle::cleanup()
{
    m_cycle.reset();
    m_inet.reset();
    m_server.reset();
}

bool TestCheckCycle::runCheck()
{
    QSignalSpy spy(m_inet.get(), &InetCtrl::StateChanged);
    m_cycle->StartTrafficRequest();
    return spy.wait(20000);
}

void TestCheckCycle::servePage(const QByteArray &body)
{
    Response page = Response::page(body);
    m_server->setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
}

void TestCheckCycle::statusSequence_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("domain"); // empty: the test server
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("requests");   // at the test server

    const QByteArray page = statisticsPage("500");
    QTest::newRow("statistics page")
        << page << "" << kPassword << QStringList{kStarting, kReceiving, kComplete} << 2;
    QTest::newRow("empty body")
        << QByteArray() << "" << kPassword
        << QStringList{kStarting, kReceiving, kComplete, kFailed} << 2;
    QTest::newRow("not the statistics page")
        << QByteArray("<html>Anmeldung</html>") << "" << kPassword
        << QStringList{kStarting, kReceiving, kComplete, kFailed} << 2;
    QTest::newRow("wrong password: one retry")
        << page << "" << "falsch" << QStringList{kStarting, kFailed} << 2;
    QTest::newRow("refused connection")
        << page << closedPortDomain() << kPassword << QStringList{kStarting, kFailed} << 0;
    QTest::newRow("invalid domain: nothing sent")
        << page << "127.0.0.1/logs" << kPassword << QStringList{kStarting, kFailed} << 0;
}

void TestCheckCycle::statusSequence()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, domain);
    QFETCH(QString, password);
    QFETCH(QStringList, statuses);
    QFETCH(int, requests);
    servePage(body);
    if (!domain.isEmpty())
        m_host.fields[0] = domain;
    m_host.fields[3] = password;

    QVERIFY(runCheck());
    QCOMPARE(m_host.statusTexts, statuses);
    QCOMPARE(m_server->requestCount(kPath), requests);
    QVERIFY(!m_inet->StillExecuting());
    QVERIFY(m_state.StatusTimerActive);
    const bool failed = statuses.constLast() == kFailed;
    QCOMPARE(m_host.charts.size(), failed ? 0 : 1);
    QCOMPARE(m_boxes.shown.size(), failed ? 1 : 0);
    if (failed) {
        QCOMPARE(m_boxes.shown[0].text, kFailureText);
        QCOMPARE(m_boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QCOMPARE(m_boxes.shown[0].buttons, MessageBoxes::Buttons::Ok);
        QCOMPARE(m_boxes.shown[0].title, kApplicationTitle);
    }
}

void TestCheckCycle::evaluatesWholeBodyOnce()
{
    const QByteArray page = statisticsPage("500", 2500);
    QCOMPARE(page.size(), 2500);
    servePage(page);

    QVERIFY(runCheck());
    QCOMPARE(m_host.charts.size(), 1);
    QCOMPARE(m_host.charts[0].months.size(), 2);
    QCOMPARE(m_host.listings,
             QStringList{QStringLiteral("april 2024 1.234,5 10\r\nmai 2024 500 12\r\n")});
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestCheckCycle::fieldsReachServerUnchanged()
{
    const QString login = QStringLiteral("kunde@example.com\\%"); // Basic forbids ":" in logins
    const QString password = QStringLiteral("p@ss:/w\\n%41#\\");
    Response page = Response::page(statisticsPage("500"));
    m_server->setResponse(kPath, page.withBasicAuth(login.toUtf8(), password.toUtf8()));
    m_host.fields[2] = login;
    m_host.fields[3] = password;

    QVERIFY(runCheck());
    QCOMPARE(m_host.charts.size(), 1);
    const TestHttpServer::Request last = m_server->requests().constLast();
    QCOMPARE(last.user, login.toUtf8());
    QCOMPARE(last.password, password.toUtf8());
    QCOMPARE(last.host, m_server->authority().toLatin1());
}

void TestCheckCycle::settingsComplete_data()
{
    QTest::addColumn<QStringList>("fields");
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
    m_host.fields = fields;
    QCOMPARE(m_cycle->SettingsComplete(), complete);
}

void TestCheckCycle::refusals_data()
{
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
    QStringList statusesBefore;
    if (emptyField >= 0) {
        m_host.fields[emptyField].clear();
    } else {
        Response stalled = Response::page(statisticsPage("500"));
        stalled.stallAfter = 10;
        m_server->setResponse(kPath, stalled);
        m_cycle->StartTrafficRequest();
        QTRY_COMPARE(m_server->requestCount(kPath), 1);
        requestsBefore = 1;
        statusesBefore = m_host.statusTexts;
    }
    m_state.StatusTicks = 7;
    m_state.StatusTimerActive = false;

    m_cycle->StartTrafficRequest();
    QTest::qWait(50);
    QCOMPARE(m_host.statusTexts, statusesBefore);
    QCOMPARE(m_state.StatusTicks, 7);
    QVERIFY(!m_state.StatusTimerActive);
    QCOMPARE(m_server->requestCount(kPath), requestsBefore);
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestCheckCycle::cancelTransfer()
{
    m_cycle->CancelTransfer(); // idle: must return
    QVERIFY(!m_inet->StillExecuting());

    Response stalled = Response::page(statisticsPage("500"));
    stalled.stallAfter = 10;
    m_server->setResponse(kPath, stalled);
    QSignalSpy spy(m_inet.get(), &InetCtrl::StateChanged);
    m_cycle->StartTrafficRequest();
    QTRY_COMPARE(m_server->requestCount(kPath), 1);
    m_cycle->CancelTransfer();
    QVERIFY(!m_inet->StillExecuting());
    QVERIFY(!spy.wait(200));
    QCOMPARE(m_host.statusTexts, QStringList{kStarting});
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestCheckCycle::limitWarning_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QString>("warning"); // empty: none

    QTest::newRow("at 90 %") << "1000" << QByteArray("900") << "";
    QTest::newRow("above 90 %")
        << "1000" << QByteArray("900,5")
        << "Warnung:\r\rDas Traffic-Limit für diese Website liegt bei 1000 MB.\r"
           "Zurzeit sind bereits 900,5 MB aufgelaufen!";
    QTest::newRow("empty limit") << "" << QByteArray("0,1")
                                 << "Warnung:\r\rDas Traffic-Limit für diese Website liegt "
                                    "bei 0 MB.\rZurzeit sind bereits 0,1 MB aufgelaufen!";
}

void TestCheckCycle::limitWarning()
{
    QFETCH(QString, limit);
    QFETCH(QByteArray, current);
    QFETCH(QString, warning);
    servePage(statisticsPage(current));
    m_host.fields[1] = limit;

    QVERIFY(runCheck());
    QCOMPARE(m_host.charts.size(), 1);
    QCOMPARE(m_state.LimitWarningShown, !warning.isEmpty());
    if (warning.isEmpty()) {
        QVERIFY(m_boxes.shown.isEmpty());
        return;
    }
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].text, warning);
    QCOMPARE(m_boxes.shown[0].icon, MessageBoxes::Icon::Error);
    QCOMPARE(m_boxes.shown[0].title, kApplicationTitle);

    // Once per run: a second check, even with a lower limit, does not warn.
    m_host.fields[1] = QStringLiteral("1");
    QVERIFY(runCheck());
    QCOMPARE(m_host.charts.size(), 2);
    QCOMPARE(m_boxes.shown.size(), 1);
}

void TestCheckCycle::autostop_data()
{
    QTest::addColumn<bool>("autoStartMode");
    QTest::addColumn<bool>("autoUnload");
    QTest::addColumn<bool>("pageOk");
    QTest::addColumn<int>("unloads");

    QTest::newRow("autostart with Autostop") << true << true << true << 1;
    QTest::newRow("autostart without Autostop") << true << false << true << 0;
    QTest::newRow("manual check with Autostop") << false << true << true << 0;
    QTest::newRow("failed autostart check") << true << true << false << 0;
}

void TestCheckCycle::autostop()
{
    QFETCH(bool, autoStartMode);
    QFETCH(bool, autoUnload);
    QFETCH(bool, pageOk);
    QFETCH(int, unloads);
    if (!pageOk)
        servePage("<html>Fehler</html>");
    m_state.AutoStartMode = autoStartMode;
    m_state.AutoCheckStarted = autoStartMode;
    m_host.autoUnload = autoUnload;

    QVERIFY(runCheck());
    QCOMPARE(m_host.unloadCount, unloads);
    // A failed evaluation leaves autostart mode on, so the ticker tries again.
    QCOMPARE(m_state.AutoStartMode, autoStartMode && !pageOk);
    QCOMPARE(m_state.AutoCheckStarted, autoStartMode && !pageOk);
}

void TestCheckCycle::survivesDeletionDuringRead()
{
    m_host.onStatus = [this](const QString &text) {
        if (text == kReceiving)
            QTimer::singleShot(0, this, [this] { m_cycle.reset(); });
    };

    QVERIFY(runCheck());
    QVERIFY(!m_cycle);
    QCOMPARE(m_host.statusTexts, (QStringList{kStarting, kReceiving}));
    QVERIFY(m_host.charts.isEmpty());
}

void TestCheckCycle::survivesDeletionDuringWarningBox()
{
    servePage(statisticsPage("999"));
    m_state.AutoStartMode = true;
    m_state.AutoCheckStarted = true;
    m_host.autoUnload = true;
    m_boxes.onShow = [this] { m_cycle.reset(); }; // the window went away meanwhile

    QVERIFY(runCheck());
    QVERIFY(!m_cycle);
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_host.unloadCount, 0);
    QVERIFY(!m_state.AutoStartMode);
    QVERIFY(!m_state.AutoCheckStarted);
}

QTEST_GUILESS_MAIN(TestCheckCycle)
#include "tst_checkcycle.moc"
