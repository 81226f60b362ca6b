/*
 * Checks RecentPaceOf, which takes stored readings and the time of the last one. Once this month's
 * readings span at least two days, it gives a rate in MB per day, the days that rate rests on and
 * a projection for the month's end; before that it gives nothing. The readings are built from
 * local times in a zone with summer time, so the cases can check that spans and the rest of the
 * month are counted in elapsed hours. They also check that readings from before a month change or
 * before a corrected, lower figure are left out.
 */
#include "history/recentpace.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {

// One check: when it happened, in local time, and the megabytes the page showed then.
struct At {
    QDateTime time; // local
    double megabytes;
};

QDateTime Local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Readings as checks of a page that names the month of their local time.
QList<StoredReading> Readings(const QList<At> &checks)
{
    // Each reading gets the month key of its local date and a limit of 1000, which no case varies.
    QList<StoredReading> readings;
    for (const At &check : checks) {
        readings.append({check.time.toSecsSinceEpoch(), YearMonth::of(check.time.date()).key(),
                         check.megabytes, 1000});
    }
    return readings;
}

// A projection no case can reach, standing for no pace at all.
constexpr double kNone = -1;

} // namespace

// Lets QTest keep a list of At in a data column.
Q_DECLARE_METATYPE(QList<At>)

class TestRecentPace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pace_data();
    void pace();
};

void TestRecentPace::initTestCase()
{
    // A zone with summer time, so that its changes fall into the months.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library take up the new TZ; initTestCase runs before pace_data builds any
    // local time.
    tzset();
}

void TestRecentPace::pace_data()
{
    QTest::addColumn<QList<At>>("checks");
    QTest::addColumn<double>("projection"); // kNone: no pace yet
    QTest::addColumn<double>("perDay");
    QTest::addColumn<int>("days");

    QList<At> hourly;
    for (int hour = 0; hour <= 15 * 24; ++hour)
        hourly.append({Local(2026, 6, 1, 0).addSecs(hour * 3600), hour * 0.5});
    // One reading an hour at 0.5 MB gives 12 MB a day over the last 7 days, and 180 MB at the last
    // reading plus 15 more days at 12 gives 360.
    QTest::newRow("hourly: the last 7 days") << hourly << 360.0 << 12.0 << 7;
    // From the first check to the last are 4 days 16 h 13 min, so 110 MB gives 23.53 a day and the
    // expected days are 5; the 16 days 4.5 h left to the month's end add 380.8 to 160.
    QTest::newRow("irregular hours") << QList<At>{{Local(2026, 6, 10, 3, 17), 50},
                                                  {Local(2026, 6, 12, 22, 40), 120},
                                                  {Local(2026, 6, 13, 8, 5), 131},
                                                  {Local(2026, 6, 14, 19, 30), 160}}
                                     << 540.8258 << 23.5259 << 5;
    // Eleven days lie between the two readings; the figure 7 days before the last is taken as 90
    // on the straight line, which gives 10 a day, and 160 plus 14.5 days gives 305.
    QTest::newRow("a gap of days: the figure 7 days back interpolated")
        << QList<At>{{Local(2026, 6, 5), 50}, {Local(2026, 6, 16), 160}} << 305.0 << 10.0 << 7;
    // 43.5 hours of this month's readings are too few for a pace.
    QTest::newRow("first days of the month: not yet 2 days")
        << QList<At>{{Local(2026, 6, 1, 0, 30), 5}, {Local(2026, 6, 2, 20), 40}} << kNone << 0.0
        << 0;
    // 48.5 hours for 45 MB give 22.27 a day, and 27 days 23 h remain: 50 + 622.58.
    QTest::newRow("first days of the month: 2 days")
        << QList<At>{{Local(2026, 6, 1, 0, 30), 5}, {Local(2026, 6, 3, 1), 50}} << 672.5773
        << 22.2680 << 2;
    // The readings of the month before are left out: 3 to 63 MB over the first 3 days is 20 a day.
    QTest::newRow("a month change between two readings: only this month counts")
        << QList<At>{{Local(2026, 5, 28), 900},
                     {Local(2026, 5, 31, 23), 995},
                     {Local(2026, 6, 1, 1), 3},
                     {Local(2026, 6, 4, 1), 63}}
        << 602.1667 << 20.0 << 3;
    QTest::newRow("a month change, the new month a day old")
        << QList<At>{{Local(2026, 5, 28), 900},
                     {Local(2026, 6, 1, 1), 3},
                     {Local(2026, 6, 2, 1), 23}}
        << kNone << 0.0 << 0;
    // The drop from 140 to 90 marks a corrected figure; counting from 90 gives 60 MB in 3 days.
    QTest::newRow("a corrected figure: the readings before it are left out")
        << QList<At>{{Local(2026, 6, 5), 100},
                     {Local(2026, 6, 7), 140},
                     {Local(2026, 6, 8), 90},
                     {Local(2026, 6, 11), 150}}
        << 540.0 << 20.0 << 3;
    QTest::newRow("a corrected figure a day ago") << QList<At>{{Local(2026, 6, 5), 100},
                                                               {Local(2026, 6, 9), 140},
                                                               {Local(2026, 6, 10), 95},
                                                               {Local(2026, 6, 11), 150}}
                                                  << kNone << 0.0 << 0;
    // 29 March 2026, 2:00 becomes 3:00: the three days are 71 hours.
    QTest::newRow("change to summer time between the readings")
        << QList<At>{{Local(2026, 3, 27), 270}, {Local(2026, 3, 30), 300}} << 315.2113 << 10.1408
        << 3;
    // 25 October 2026, 3:00 becomes 2:00 again: 73 hours.
    QTest::newRow("change from summer time between the readings")
        << QList<At>{{Local(2026, 10, 23), 230}, {Local(2026, 10, 26), 260}} << 314.2466 << 9.8630
        << 3;
    // No change falls between the readings, so the rate is 10 a day, but the 11.5 calendar days
    // left hold only 275 hours: 200 + 114.58.
    QTest::newRow("change to summer time before the month's end")
        << QList<At>{{Local(2026, 3, 17), 170}, {Local(2026, 3, 20), 200}} << 314.5833 << 10.0 << 3;
}

void TestRecentPace::pace()
{
    QFETCH(QList<At>, checks);
    QFETCH(double, projection);
    QFETCH(double, perDay);
    QFETCH(int, days);

    // The last check's time is taken as now.
    const std::optional<RecentPace> pace = RecentPaceOf(Readings(checks), checks.last().time);
    QCOMPARE(pace.has_value(), projection != kNone);
    if (!pace)
        return;
    // Projections and rates are compared to within 1e-3, and the actual value is printed on
    // failure.
    QVERIFY2(qAbs(pace->projection - projection) < 1e-3,
             qPrintable(QString::number(pace->projection)));
    QVERIFY2(qAbs(pace->perDay - perDay) < 1e-3, qPrintable(QString::number(pace->perDay)));
    QCOMPARE(pace->days, days);
}

QTEST_APPLESS_MAIN(TestRecentPace)
#include "tst_recentpace.moc"
