/*
 * Checks that PlaceRows turns page rows, given oldest first, into placed rows newest first, each
 * with the month its label names, if any, and a place in the calendar counted from the page's
 * today. The data-driven case compares those month and place lists for labels with a year, labels
 * without one across the turn of the year, a month name repeated a year apart, and rows that name
 * no month. A separate case checks how many rows and how long a label PlaceRows keeps.
 */
#include "history/placedrows.h"

#include <QTest>

class TestPlacedRows : public QObject {
    Q_OBJECT

private slots:
    void months_data();
    void months();
    void boundedPerReading();
};

namespace {

// Builds page rows from labels given oldest first, with the megabytes 1, 2, 3 and so on, so the
// newest row carries the count of labels; months() relies on that to check that the newest row
// comes out first with its own figure.
QList<MonthRow> Rows(const QStringList &labelsOldestFirst)
{
    QList<MonthRow> rows;
    float value = 1;
    for (const QString &label : labelsOldestFirst)
        rows.append({label, {}, {}, value++});
    return rows;
}

} // namespace

void TestPlacedRows::months_data()
{
    QTest::addColumn<QStringList>("labels"); // oldest first, as the evaluation gives them
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<int>>("months"); // newest first; 0: names none
    QTest::addColumn<QList<int>>("places");

    const QDate june16(2026, 6, 16);
    QTest::newRow("with years") << QStringList{"mai 2026", "juni 2026"} << june16
                                << QList<int>{202606, 202605} << QList<int>{202606, 202605};
    QTest::newRow("without years, over the turn of the year")
        << QStringList{"nov", "dez", "jan", "feb"} << QDate(2027, 2, 3)
        << QList<int>{202702, 202701, 202612, 202611} << QList<int>{202702, 202701, 202612, 202611};
    // Both ends say jun: counting back from today's month, the newest jun is the current month and
    // the oldest lands twelve months earlier.
    QTest::newRow("thirteen months without years: the older june a year earlier")
        << QStringList{"jun", "jul", "aug", "sep", "okt", "nov", "dez",
                       "jan", "feb", "mär", "apr", "mai", "jun"}
        << june16 << QList<int>{202606, 202605, 202604, 202603, 202602, 202601, 202512,
                                202511, 202510, 202509, 202508, 202507, 202506}
        << QList<int>{202606, 202605, 202604, 202603, 202602, 202601, 202512,
                      202511, 202510, 202509, 202508, 202507, 202506};
    // The newest label is the month before today's, so it is placed at its own month and not at
    // today's.
    QTest::newRow("page still on last month")
        << QStringList{"apr", "mai"} << june16 << QList<int>{202605, 202604}
        << QList<int>{202605, 202604};
    // Only april 2026 names a month; the unnamed newest row takes today's month and the unnamed
    // oldest row the month before april.
    QTest::newRow("unnamed rows stand for the month before the row above")
        << QStringList{"vorvormonat", "april 2026", "aktuell"} << june16 << QList<int>{0, 202604, 0}
        << QList<int>{202606, 202604, 202603};
}

void TestPlacedRows::months()
{
    QFETCH(QStringList, labels);
    QFETCH(QDate, today);
    QFETCH(QList<int>, months);
    QFETCH(QList<int>, places);

    const QList<PlacedRow> placed = PlaceRows(Rows(labels), today);
    QList<int> named;
    QList<int> at;
    for (const PlacedRow &row : placed) {
        // A row that names no month is recorded as 0 so that it can be compared with the expected
        // list.
        named.append(row.month.value_or(0));
        at.append(row.place);
    }
    QCOMPARE(named, months);
    QCOMPARE(at, places);
    QCOMPARE(placed.first().label, labels.last());
    QCOMPARE(placed.first().megabytes, double(labels.size()));
}

void TestPlacedRows::boundedPerReading()
{
    // 700000 rows of 10000 characters each go in; only kMaxStoredRows come out, the newest first,
    // and the labels are cut to kMaxLabelLength.
    QList<MonthRow> rows(700000, MonthRow{QString(10000, u'x'), {}, {}, 5});
    rows.last().label = QStringLiteral("juni 2026");
    const QList<PlacedRow> placed = PlaceRows(rows, QDate(2026, 6, 16));
    QCOMPARE(placed.size(), kMaxStoredRows);
    QCOMPARE(placed.first().label, QStringLiteral("juni 2026"));
    QCOMPARE(placed.first().month, 202606);
    QCOMPARE(placed.last().label.size(), kMaxLabelLength);
}

QTEST_APPLESS_MAIN(TestPlacedRows)
#include "tst_placedrows.moc"
