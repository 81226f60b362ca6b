/*
 * Tests the month logic behind the traffic statistics. ReadMonthLabel turns a row label into a
 * month and an optional year. OutlookOf combines a StatisticsResult, built by TwoMonths from a
 * label, the traffic used and a limit, with a given time: it decides whether the row is the
 * current month and gives the days left, a projection, a daily pace and a daily budget. LevelOf
 * maps a result and its outlook to a TrafficLevel. initTestCase fixes the zone to UTC, and
 * ZoneForRow switches it for single rows, because the month is read in local time.
 */
#include "traffic/monthoutlook.h"

#include "support/twomonths.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

// Registers TrafficLevel so level_data can use it as a column type.
Q_DECLARE_METATYPE(TrafficLevel)

class TestMonthOutlook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void readMonthLabel_data();
    void readMonthLabel();
    void outlook_data();
    void outlook();
    void level_data();
    void level();
};

namespace {

// Every real expected figure in the rows is zero or more, so -1 can stand for a missing optional.
constexpr double kNone = -1;

// QDateTime built from a date and a time is in local time, so the result depends on the zone in
// force.
QDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The local zone of one table row; back to UTC afterwards.
class ZoneForRow {
public:
    // An empty zone keeps the zone already set, which is UTC from initTestCase.
    explicit ZoneForRow(const QByteArray &zone)
    {
        if (zone.isEmpty())
            return;
        qputenv("TZ", zone);
        tzset();
    }
    // Resets to UTC whether or not the constructor changed anything, so no row leaves its zone
    // behind.
    ~ZoneForRow()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
};

} // namespace

void TestMonthOutlook::initTestCase()
{
    // The month is read in local time; a fixed zone keeps the figures exact.
    qputenv("TZ", "UTC");
    tzset();
}

void TestMonthOutlook::readMonthLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year"); // 0: none given

    QTest::newRow("german name and year") << "dezember 2026" << 12 << 2026;
    QTest::newRow("as the page writes it") << "  MÄRZ 2024 " << 3 << 2024;
    // HTML entities in the label are resolved, here for the umlaut and in a later row for the
    // non-breaking space.
    QTest::newRow("umlaut as entity") << "m&auml;rz 2024" << 3 << 2024;
    QTest::newRow("non-breaking blank") << QString("juni\u00a02025") << 6 << 2025;
    QTest::newRow("nbsp entity") << "juni&nbsp;2025" << 6 << 2025;
    QTest::newRow("english name") << "December 2026" << 12 << 2026;
    QTest::newRow("english, comma") << "October, 2026" << 10 << 2026;
    QTest::newRow("abbreviation with point") << "dez. 2026" << 12 << 2026;
    QTest::newRow("english abbreviation") << "Dec" << 12 << 0;
    QTest::newRow("name alone") << "Mai" << 5 << 0;
    QTest::newRow("austrian") << "Jänner 2027" << 1 << 2027;
    QTest::newRow("mrz") << "Mrz" << 3 << 0;
    QTest::newRow("sept") << "sept. 2026" << 9 << 2026;
    // Only an apostrophe marks a two-digit year; "dez 26" further down is rejected.
    QTest::newRow("short year") << "dez '26" << 12 << 2026;
    QTest::newRow("month/year") << "12/2026" << 12 << 2026;
    QTest::newRow("single digit month") << "3/2026" << 3 << 2026;
    QTest::newRow("german numeric") << "02.2028" << 2 << 2028;
    QTest::newRow("iso") << "2026-12" << 12 << 2026;

    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("unknown word") << "aktuell" << 0 << 0;
    // Sharing the first letters of a month name is not enough.
    QTest::newRow("word starting like a month") << "decade 2026" << 0 << 0;
    QTest::newRow("month 13") << "13/2026" << 0 << 0;
    QTest::newRow("month 0") << "2026-00" << 0 << 0;
    // A full date is not a month label, even though it contains a month.
    QTest::newRow("full date") << "01.12.2026" << 0 << 0;
    QTest::newRow("range") << "nov - dez 2026" << 0 << 0;
    QTest::newRow("two-digit year without mark") << "dez 26" << 0 << 0;
    QTest::newRow("summary row") << "summe 2026" << 0 << 0;
}

void TestMonthOutlook::readMonthLabel()
{
    QFETCH(QString, label);
    QFETCH(int, month);
    QFETCH(int, year);

    const std::optional<LabelMonth> read = ReadMonthLabel(label);
    if (month == 0) {
        // Rows expecting month 0 must give no result; the failure message shows the month that was
        // read.
        QVERIFY2(!read, qPrintable(QString::number(read ? read->month : 0)));
        return;
    }
    QVERIFY(read);
    QCOMPARE(read->month, month);
    // value_or(0) lets a row with year 0 expect that no year was read.
    QCOMPARE(read->year.value_or(0), year);
}

void TestMonthOutlook::outlook_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<float>("used");
    QTest::addColumn<float>("limit");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("currentMonth");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<double>("projection"); // kNone: none
    QTest::addColumn<double>("budget");     // kNone: none
    QTest::addColumn<QByteArray>("zone");   // empty: UTC

    // December has 31 days.
    QTest::newRow("first day")
        << "dezember 2026" << 5.f << 1000.f << At(2026, 12, 1, 12) << true << 31 << kNone
        << 995.0 / 31 << QByteArray();
    QTest::newRow("third day, not yet three whole days")
        << "dezember 2026" << 30.f << 1000.f << At(2026, 12, 3, 23, 59) << true << 29 << kNone
        << 970.0 / 29 << QByteArray();
    QTest::newRow("three whole days")
        << "dezember 2026" << 30.f << 1000.f << At(2026, 12, 4) << true << 28 << 310.0
        << 970.0 / 28 << QByteArray();
    QTest::newRow("mid-month, heading over the limit")
        << "Dez. 2026" << 600.f << 1000.f << At(2026, 12, 16) << true << 16 << 600.0 * 31 / 15
        << 400.0 / 16 << QByteArray();
    QTest::newRow("last day at noon")
        << "12/2026" << 900.f << 1000.f << At(2026, 12, 31, 12) << true << 1 << 900.0 * 31 / 30.5
        << 100.0 << QByteArray();
    QTest::newRow("leap february")
        << "februar 2028" << 140.f << 1000.f << At(2028, 2, 15) << true << 15 << 140.0 * 29 / 14
        << 860.0 / 15 << QByteArray();
    QTest::newRow("february of a common year")
        << "februar 2027" << 140.f << 1000.f << At(2027, 2, 15) << true << 14 << 140.0 * 28 / 14
        << 860.0 / 14 << QByteArray();
    QTest::newRow("month without traffic")
        << "dezember" << 0.f << 1000.f << At(2026, 12, 10) << true << 22 << 0.0 << 1000.0 / 22 << QByteArray();
    QTest::newRow("limit used up")
        << "2026-12" << 1200.f << 1000.f << At(2026, 12, 20) << true << 12 << 1200.0 * 31 / 19
        << 0.0 << QByteArray();
    QTest::newRow("no limit") << "dezember 2026" << 50.f << 0.f << At(2026, 12, 11) << true << 21
                              << 50.0 * 31 / 10 << kNone << QByteArray();
    QTest::newRow("row of another month")
        << "oktober 2026" << 500.f << 1000.f << At(2026, 12, 10) << false << 0 << kNone << kNone << QByteArray();
    QTest::newRow("page not yet in the new month")
        << "november 2026" << 950.f << 1000.f << At(2026, 12, 2) << false << 0 << kNone << kNone << QByteArray();
    QTest::newRow("same month, last year")
        << "dezember 2025" << 500.f << 1000.f << At(2026, 12, 10) << false << 0 << kNone << kNone << QByteArray();
    QTest::newRow("unreadable label")
        << "laufender monat" << 500.f << 1000.f << At(2026, 12, 10) << false << 0 << kNone << kNone << QByteArray();
    // March 2026 in Berlin has 743 hours: the clocks go forward on the 29th.
    // On the 16th at midnight 360 of them have passed.
    QTest::newRow("a month with the change to summer time")
        << "märz 2026" << 600.f << 1000.f << At(2026, 3, 16) << true << 16 << 600.0 * 743 / 360
        << 400.0 / 16 << QByteArray("Europe/Berlin");
    // "-500" reads as -500 by the leading-number rule; as traffic it is unreadable.
    QTest::newRow("negative figure")
        << "dezember 2026" << -500.f << 1000.f << At(2026, 12, 16) << false << 0 << kNone << kNone
        << QByteArray();
}

void TestMonthOutlook::outlook()
{
    QFETCH(QString, label);
    QFETCH(float, used);
    QFETCH(float, limit);
    QFETCH(QDateTime, now);
    QFETCH(bool, currentMonth);
    QFETCH(int, daysLeft);
    QFETCH(double, projection);
    QFETCH(double, budget);
    QFETCH(QByteArray, zone);
    const ZoneForRow localZone(zone);
    // The same wall-clock time, in the row's zone.
    now = QDateTime(now.date(), now.time());

    // TwoMonths builds the StatisticsResult from the row's label and figures.
    const MonthOutlook outlook = OutlookOf(TwoMonths(label, used, limit), now);
    QCOMPARE(outlook.currentMonth, currentMonth);
    QCOMPARE(outlook.daysLeft, daysLeft);
    QCOMPARE(outlook.projection.has_value(), projection != kNone);
    if (outlook.projection)
        QCOMPARE(*outlook.projection, projection);
    // The pace exists exactly when the projection does, and is the
    // projection spread over the whole month (in days of 24 hours, which a
    // month with a change of the clocks does not have).
    QCOMPARE(outlook.dailyPace.has_value(), outlook.projection.has_value());
    if (outlook.dailyPace && zone.isEmpty())
        QCOMPARE(*outlook.dailyPace * now.date().daysInMonth(), *outlook.projection);
    QCOMPARE(outlook.dailyBudget.has_value(), budget != kNone);
    if (outlook.dailyBudget)
        QCOMPARE(*outlook.dailyBudget, budget);
}

void TestMonthOutlook::level_data()
{
    QTest::addColumn<float>("used");
    QTest::addColumn<float>("limit");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<TrafficLevel>("level");

    QTest::newRow("low, on course") << 100.f << 1000.f << At(2026, 12, 16) << TrafficLevel::WithinLimit;
    QTest::newRow("exactly 90 %") << 900.f << 1000.f << At(2026, 12, 31) << TrafficLevel::WithinLimit;
    QTest::newRow("above 90 %") << 901.f << 1000.f << At(2026, 12, 31) << TrafficLevel::NearLimit;
    QTest::newRow("projected above the limit")
        << 600.f << 1000.f << At(2026, 12, 16) << TrafficLevel::NearLimit;
    QTest::newRow("wild early figure does not count")
        << 300.f << 1000.f << At(2026, 12, 2) << TrafficLevel::WithinLimit;
    // Reaching the limit exactly is still only NearLimit; only going above it gives OverLimit.
    QTest::newRow("exactly the limit") << 1000.f << 1000.f << At(2026, 12, 31, 23) << TrafficLevel::NearLimit;
    QTest::newRow("above the limit") << 1000.5f << 1000.f << At(2026, 12, 31) << TrafficLevel::OverLimit;
    // Any traffic counts as over when there is no limit.
    QTest::newRow("traffic without a limit") << 1.f << 0.f << At(2026, 12, 2) << TrafficLevel::OverLimit;
    QTest::newRow("nothing and no limit") << 0.f << 0.f << At(2026, 12, 20) << TrafficLevel::WithinLimit;
}

void TestMonthOutlook::level()
{
    QFETCH(float, used);
    QFETCH(float, limit);
    QFETCH(QDateTime, now);
    QFETCH(TrafficLevel, level);

    const StatisticsResult result = TwoMonths(QStringLiteral("dezember 2026"), used, limit);
    QCOMPARE(LevelOf(result, OutlookOf(result, now)), level);
    // A default result with a default outlook carries no figures, which gives Unknown.
    QCOMPARE(LevelOf(StatisticsResult(), MonthOutlook()), TrafficLevel::Unknown);
}

// Runs the tests without a GUI; the moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(TestMonthOutlook)
#include "tst_monthoutlook.moc"
