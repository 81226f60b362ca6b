/*
 * Tests the history in the desktop program. The Program fixture starts the main window with a
 * clock set to kNow and the settings of a Site, whose test server serves a statistics page. check
 * clicks the check button and waits until the server has seen one more check, the controller has
 * finished and the chart shows. The tests then read the history window, the tray tooltip, the
 * status text and the CSV export. The time zone is Europe/Berlin, so noon local time is written as
 * 10:00 UTC in the export.
 */
#include "desktop/trayicon.h"
#include "history/historywindow.h"
#include "history/monthbarsview.h"
#include "history/monthcurveview.h"
#include "history/traffichistory.h"
#include "mainwindow/mychart.h"
#include "mainwindow/programfixture.h"
#include "traffic/inetctrl.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <ctime>

namespace {

// 16 June 2026 at noon, local time.
const QDateTime kNow(QDate(2026, 6, 16), QTime(12, 0));

QByteArray Page(const QList<std::pair<QByteArray, QByteArray>> &newestFirst)
{
    // Rows come in the given order, newest first, each with 1 hit.
    QByteArray page = "<html><body><TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
                      "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n";
    for (const auto &[label, megabytes] : newestFirst)
        page += "<tr><td>" + label + "</td><td>" + megabytes + "</td><td>1</td></tr>\r\n";
    return page + "</TABLE></body></html>";
}

void Serve(Site &site, const QByteArray &page)
{
    // The page is only given out with the login and password the fixture's settings use.
    site.server.setResponse(
        kPath, Response::page(page).withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void notOpenedAtStartUp();
    void checkGoesIntoHistoryWindowAndTray();
    void unwritableHistoryLeavesTheResult();
    void exportAsCsv();

private:
    // A started window with the site's settings and the clock at kNow.
    void start(Program &program, Site &site);
    void check(Program &program, Site &site);
};

void TestHistoryWindow::initTestCase()
{
    // In June Berlin is two hours ahead of UTC, which the export's "10:00:00Z" relies on.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestHistoryWindow::start(Program &program, Site &site)
{
    // The clock is set before start so the whole run sees kNow.
    program.clock.dateTime = kNow;
    program.start();
    program.enterSettings(site.server.authority(), QStringLiteral("1000"));
}

void TestHistoryWindow::check(Program &program, Site &site)
{
    // Counts from before the click, so the wait ends only after this check's request reaches the
    // server.
    const int before = site.checks();
    program.form->Btn(Form1::CheckButton)->click();
    QTRY_COMPARE(site.checks(), before + 1);
    QTRY_VERIFY(!program.controller->inetCtrl().StillExecuting());
    QTRY_VERIFY(program.form->MyChart()->isVisible());
}

// The window starts without a look at the history; the first check opens it.
void TestHistoryWindow::notOpenedAtStartUp()
{
    Site site;
    Serve(site, Page({{"Juni 2026", "100"}}));
    Program program;
    start(program, site);
    // Starting the program creates not even the history folder.
    QVERIFY(!QFileInfo::exists(QFileInfo(program.historyFile).path()));
    check(program, site);
    QVERIFY(QFileInfo::exists(program.historyFile));
}

void TestHistoryWindow::checkGoesIntoHistoryWindowAndTray()
{
    Site site;
    Program program;
    start(program, site);
    // A week of checks before: 40 MB a day, and April still on the page.
    {
        // Writes to the same file the program uses, under the site the program will record for.
        TrafficHistory earlier(program.historyFile);
        StatisticsResult page;
        page.ok = true;
        page.limit = 1000;
        for (int day = 9; day <= 15; ++day) {
            page.months = {{QStringLiteral("April 2026"), {}, {}, 700},
                           {QStringLiteral("Mai 2026"), {}, {}, 800},
                           {QStringLiteral("Juni 2026"), {}, {}, float(40 * (day - 4))}};
            QCOMPARE(earlier
                         .Record(HistorySite::of(site.server.authority(), program.state.IniPath),
                                 page, QDateTime(QDate(2026, 6, day), QTime(12, 0)))
                         .message,
                     QString());
        }
    }
    // April is no longer on the page and May has grown to 810.
    Serve(site, Page({{"Juni 2026", "480"}, {"Mai 2026", "810"}}));
    check(program, site);

    QCOMPARE(program.form->statusText(), QStringLiteral(" Daten vollständig"));
    const QString tip = program.controller->trayIcon().icon(0)->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("\nnach dem Tempo der letzten 7 Tage: 1060 MB\n")),
             qPrintable(tip));

    program.form->HistoryBtn()->click();
    HistoryWindow *window = program.controller->historyWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    const MonthCurve &curve = window->curveView()->curve();
    // Seven earlier readings plus this check. Noon on the 16th is day 15.5 of the month.
    QCOMPARE(curve.readings.size(), 8);
    QCOMPARE(curve.readings.last().day, 15.5);
    QCOMPARE(curve.readings.last().megabytes, 480.0);
    QCOMPARE(curve.limit, 1000.0);
    // Recent pace: (480 − 200) / 7 = 40 MB a day, and 480 + 40 × 14.5 = 1060. The plain projection
    // spreads 480 MB over 15.5 days across all 30, about 929 MB.
    QVERIFY(curve.recentProjection && qAbs(*curve.recentProjection - 1060) < 1e-6);
    QVERIFY(curve.projection && qAbs(*curve.projection - 480 * 30 / 15.5) < 1e-6);
    const QList<StoredMonth> months = window->barsView()->months();
    QCOMPARE(months.size(), 3);
    QCOMPARE(months[0].label, QStringLiteral("April 2026"));
    // April stays in the history but is marked as not on the latest page.
    QVERIFY(!months[0].onPage);
    QCOMPARE(months[1].megabytes, 810.0);
    QVERIFY(months[1].onPage);

    // A later check shows in the open window.
    program.clock.dateTime = kNow.addSecs(3600);
    Serve(site, Page({{"Juni 2026", "500"}, {"Mai 2026", "810"}}));
    check(program, site);
    QTRY_COMPARE(window->curveView()->curve().readings.size(), 9);
}

// The chart, the warning and the tray come as always; one status text says
// that the history was not kept.
void TestHistoryWindow::unwritableHistoryLeavesTheResult()
{
    Site site;
    Serve(site, Page({{"Juni 2026", "950"}}));
    Program program;
    // A file in place of the history folder makes the history unwritable.
    QVERIFY(QDir().mkpath(QFileInfo(QFileInfo(program.historyFile).path()).path()));
    QFile blocking(QFileInfo(program.historyFile).path());
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    start(program, site);
    check(program, site);

    // The result text lists the page's month as "juni 2026".
    QCOMPARE(program.form->Text1()->toPlainText(), QStringLiteral("juni 2026 950 1\n"));
    QTRY_COMPARE(program.boxes.shown.size(), 1);
    QVERIFY(program.boxes.shown[0].text.startsWith(QStringLiteral("Warnung:")));
    QCOMPARE(program.form->statusText(),
             " Verlauf nicht gespeichert: die Datei kann nicht geschrieben werden ("
                 + program.historyFile + ")");
    QVERIFY(program.controller->trayIcon().icon(0)->toolTip().contains("950 MB von 1000 MB"));

    program.form->HistoryBtn()->click();
    // No reading was stored, so the curve is empty.
    QVERIFY(program.controller->historyWindow()->curveView()->curve().readings.isEmpty());
}

void TestHistoryWindow::exportAsCsv()
{
    Site site;
    // The second row's label starts with "=", as a spreadsheet formula would.
    Serve(site, Page({{"Juni 2026", "100"}, {"=HYPERLINK(\"x\")", "5"}}));
    Program program;
    start(program, site);
    check(program, site);
    program.form->HistoryBtn()->click();
    HistoryWindow *window = program.controller->historyWindow();

    // The fixture answers the save dialog with this path.
    program.exportFile = program.dir.filePath(QStringLiteral("export/verlauf.csv"));
    QVERIFY(QDir().mkpath(QFileInfo(program.exportFile).path()));
    window->exportButton()->click();
    QCOMPARE(window->statusText(), "Exportiert: " + program.exportFile);
    QFile file(program.exportFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines[0], "kind,month,label,time_utc,mb,limit_mb,on_page\r");
    // A label a spreadsheet would run as a formula stays text.
    QCOMPARE(lines[1], "month,,\"'=hyperlink(\"\"x\"\")\",2026-06-16T10:00:00Z,5,,1\r");
    QCOMPARE(lines[2], "month,2026-06,juni 2026,2026-06-16T10:00:00Z,100,,1\r");
    // Readings carry the limit and leave on_page empty; months do the opposite.
    QCOMPARE(lines[3], "reading,2026-06,,2026-06-16T10:00:00Z,100,1000,\r");

    // Cancelled: nothing written, nothing said.
    window->setStatusText({});
    // An empty export path stands for a cancelled dialog.
    program.exportFile.clear();
    window->exportButton()->click();
    QCOMPARE(window->statusText(), QString());
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
