#include "traffic/outlooktexts.h"

#include "support/twomonths.h"

#include <QLocale>
#include <QTest>

#include <cstdlib>
#include <ctime>

Q_DECLARE_METATYPE(TrafficLevel)

class TestOutlookTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void shortMonthLabel_data();
    void shortMonthLabel();
    void monthBarTip_data();
    void monthBarTip();
    void trayStatus_data();
    void trayStatus();
    void trayStatusWithRecentPace();
    void failedCheck_data();
    void failedCheck();
};

namespace {

QDateTime December(int day, int hour = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0));
}

} // namespace

void TestOutlookTexts::initTestCase()
{
    // Days are counted in local time; a fixed zone keeps the figures exact.
    qputenv("TZ", "UTC");
    tzset();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestOutlookTexts::shortMonthLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shortLabel");

    QTest::newRow("german, as the page has it") << "dezember 2026" << "Dez 26";
    QTest::newRow("umlaut") << "mär 2024" << "Mär 24";
    QTest::newRow("english") << "January 2030" << "Jan 30";
    QTest::newRow("numeric") << "01/2027" << "Jan 27";
    QTest::newRow("iso") << "2026-09" << "Sep 26";
    QTest::newRow("year of a new century") << "mai 2100" << "Mai 00";
    QTest::newRow("without a year") << "Okt" << "Okt";
    QTest::newRow("unreadable: cut") << "Woche 51" << "Woche";
    QTest::newRow("unreadable, blanks inside") << "  aktuell   gesamt" << "aktuel";
    QTest::newRow("short and unreadable") << "Q4" << "Q4";
    QTest::newRow("empty") << "" << "";
}

void TestOutlookTexts::shortMonthLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, shortLabel);
    QCOMPARE(ShortMonthLabel(label), shortLabel);
}

void TestOutlookTexts::monthBarTip_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<float>("traffic");
    QTest::addColumn<double>("projection"); // negative: none
    QTest::addColumn<QString>("tip");

    QTest::newRow("full label, german decimals")
        << "dezember 2026" << 912.4f << -1.0 << "dezember 2026: 912,4 MB";
    QTest::newRow("projection in whole MB")
        << "dez 2026" << 912.4f << 1099.6 << "dez 2026: 912,4 MB\nHochrechnung: 1100 MB zum Monatsende";
    QTest::newRow("markup stays text") << "<b>jan</b>" << 0.0f << -1.0 << "<b>jan</b>: 0 MB";
}

void TestOutlookTexts::monthBarTip()
{
    QFETCH(QString, label);
    QFETCH(float, traffic);
    QFETCH(double, projection);
    QFETCH(QString, tip);
    QCOMPARE(MonthBarTip(label, traffic, projection < 0 ? std::nullopt
                                                        : std::optional<double>(projection)),
             tip);
}

void TestOutlookTexts::trayStatus_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("limit");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<TrafficLevel>("level");
    QTest::addColumn<QString>("tip");

    // 10 of December's 31 days have passed on the 11th at midnight.
    QTest::newRow("above 90 %, pace above the budget")
        << "dezember 2026" << 912.4f << 1000.0f << December(11) << TrafficLevel::NearLimit
        << "Zevur-Ezaz: 912,4 MB von 1000 MB (91 %)\n"
           "Hochrechnung: 2828 MB zum Monatsende\n"
           "Tagesbudget: 4,2 MB/Tag für 21 Tage\n"
           "Bisher 91,2 MB/Tag: über dem Budget";
    QTest::newRow("within, pace below the budget")
        << "Dez 2026" << 100.5f << 1000.0f << December(21) << TrafficLevel::WithinLimit
        << "Zevur-Ezaz: 100,5 MB von 1000 MB (10 %)\n"
           "Hochrechnung: 156 MB zum Monatsende\n"
           "Tagesbudget: 81,8 MB/Tag für 11 Tage";
    QTest::newRow("projection alone above the limit")
        << "12/2026" << 600.0f << 1000.0f << December(11) << TrafficLevel::NearLimit
        << "Zevur-Ezaz: 600 MB von 1000 MB (60 %)\n"
           "Hochrechnung: 1860 MB zum Monatsende\n"
           "Tagesbudget: 19 MB/Tag für 21 Tage\n"
           "Bisher 60 MB/Tag: über dem Budget";
    QTest::newRow("above the limit on the last day")
        << "dezember 2026" << 1200.5f << 1000.0f << December(31, 12) << TrafficLevel::OverLimit
        << "Zevur-Ezaz: 1200,5 MB von 1000 MB (120 %)\n"
           "Hochrechnung: 1220 MB zum Monatsende\n"
           "Tagesbudget: 0 MB/Tag für 1 Tag\n"
           "Bisher 39,4 MB/Tag: über dem Budget";
    QTest::newRow("too early for a projection")
        << "dezember 2026" << 50.0f << 1000.0f << December(3, 23) << TrafficLevel::WithinLimit
        << "Zevur-Ezaz: 50 MB von 1000 MB (5 %)\n"
           "Hochrechnung ab dem 4. Tag des Monats\n"
           "Tagesbudget: 32,8 MB/Tag für 29 Tage";
    QTest::newRow("page still on the month before")
        << "november 2026" << 50.0f << 1000.0f << December(11) << TrafficLevel::WithinLimit
        << "Zevur-Ezaz: 50 MB von 1000 MB (5 %)\n"
           "Keine Hochrechnung: die Seite nennt den laufenden Monat nicht";
    QTest::newRow("90.5 %: the percent floored, as the headless check floors it")
        << "november 2026" << 905.0f << 1000.0f << December(11) << TrafficLevel::NearLimit
        << "Zevur-Ezaz: 905 MB von 1000 MB (90 %)\n"
           "Keine Hochrechnung: die Seite nennt den laufenden Monat nicht";
    QTest::newRow("a figure below zero: no colour")
        << "dezember 2026" << -500.0f << 1000.0f << December(11) << TrafficLevel::Unknown
        << "Zevur-Ezaz: -500 MB von 1000 MB (-50 %)\n"
           "Keine Hochrechnung: der Traffic des laufenden Monats ist negativ";
    QTest::newRow("no limit")
        << "dezember 2026" << 50.0f << 0.0f << December(11) << TrafficLevel::OverLimit
        << "Zevur-Ezaz: 50 MB, kein Limit\n"
           "Hochrechnung: 155 MB zum Monatsende";
}

void TestOutlookTexts::trayStatus()
{
    QFETCH(QString, label);
    QFETCH(float, current);
    QFETCH(float, limit);
    QFETCH(QDateTime, now);
    QFETCH(TrafficLevel, level);
    QFETCH(QString, tip);

    const StatisticsResult result = TwoMonths(label, current, limit);
    const TrayStatus status = TrayStatusOf(result, OutlookOf(result, now));
    QCOMPARE(status.tip, tip);
    QCOMPARE(status.level, level);
}

// The pace of the last days of readings stands under the projection, also
// before there is one.
void TestOutlookTexts::trayStatusWithRecentPace()
{
    const StatisticsResult result = TwoMonths(QStringLiteral("dezember 2026"), 100.5f, 1000);
    MonthOutlook outlook = OutlookOf(result, December(21));
    outlook.recentProjection = 412.6;
    outlook.recentDays = 7;
    QCOMPARE(TrayStatusOf(result, outlook).tip,
             "Zevur-Ezaz: 100,5 MB von 1000 MB (10 %)\n"
             "Hochrechnung: 156 MB zum Monatsende\n"
             "nach dem Tempo der letzten 7 Tage: 413 MB\n"
             "Tagesbudget: 81,8 MB/Tag für 11 Tage");
    outlook = OutlookOf(result, December(3, 23));
    outlook.recentProjection = 1500;
    outlook.recentDays = 2;
    QCOMPARE(TrayStatusOf(result, outlook).tip,
             "Zevur-Ezaz: 100,5 MB von 1000 MB (10 %)\n"
             "Hochrechnung ab dem 4. Tag des Monats\n"
             "nach dem Tempo der letzten 2 Tage: 1500 MB\n"
             "Tagesbudget: 31 MB/Tag für 29 Tage");
}

void TestOutlookTexts::failedCheck_data()
{
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<TrafficLevel>("level");
    QTest::addColumn<QString>("tip");

    QTest::newRow("after a good check")
        << true << TrafficLevel::OverLimit
        << "Zevur-Ezaz: 1200 MB von 1000 MB (120 %)\nDie letzte Prüfung ist fehlgeschlagen.";
    QTest::newRow("no good check yet")
        << false << TrafficLevel::Unknown << "Zevur-Ezaz: Prüfung fehlgeschlagen";
}

// Repeated failures do not pile up notes: the note goes on the last good state.
void TestOutlookTexts::failedCheck()
{
    QFETCH(bool, checkedBefore);
    QFETCH(TrafficLevel, level);
    QFETCH(QString, tip);

    std::optional<TrayStatus> lastChecked;
    if (checkedBefore)
        lastChecked = TrayStatus{TrafficLevel::OverLimit,
                                 QStringLiteral("Zevur-Ezaz: 1200 MB von 1000 MB (120 %)")};
    for (int failures = 0; failures < 2; ++failures) {
        const TrayStatus status = FailedCheckStatus(lastChecked);
        QCOMPARE(status.level, level);
        QCOMPARE(status.tip, tip);
    }
}

QTEST_GUILESS_MAIN(TestOutlookTexts)
#include "tst_outlooktexts.moc"
