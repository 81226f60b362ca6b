/*
 * Tests the chart's scale arithmetic without a window: ValueScaleAbove picking a round axis above
 * a top value, the tick texts in the default locale, LabelStep and LabelledSlots picking which
 * month slots carry a label, and SlotPlot mapping slots and values into a rectangle. Each
 * table-driven test takes its rows from the matching _data slot.
 */
#include "chart/chartscale.h"

#include <QLocale>
#include <QtTest>

#include <limits>

class TestChartScale : public QObject {
    Q_OBJECT

private slots:
    void valueScale_data();
    void valueScale();
    void tickText_data();
    void tickText();
    void labelledSlots_data();
    void labelledSlots();
    void slotPlot();
};

void TestChartScale::valueScale_data()
{
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<qreal>("step");

    QTest::newRow("projection of a busy month") << 2295.0 << 3000.0 << 1000.0;
    // The maximum must lie strictly above the top, so a top of exactly 1000 takes the next step,
    // 1500.
    QTest::newRow("a limit of 1000 above every bar") << 1000.0 << 1500.0 << 500.0;
    QTest::newRow("five steps of 500 would be too many") << 1900.5 << 3000.0 << 1000.0;
    QTest::newRow("sample rows") << 9.0 << 10.0 << 5.0;
    QTest::newRow("below one") << 0.3 << 0.4 << 0.1;
    QTest::newRow("huge") << 3e38 << 4e38 << 1e38;
    // These four rows fall back to a scale from 0 to 1 in one step; the check that the maximum
    // lies above the top is skipped for all of them.
    QTest::newRow("nothing above 0") << 0.0 << 1.0 << 1.0;
    QTest::newRow("negative") << -5.0 << 1.0 << 1.0;
    QTest::newRow("not a number") << std::numeric_limits<qreal>::quiet_NaN() << 1.0 << 1.0;
    QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << 1.0 << 1.0;
}

// The axis reaches above the top in at most four round steps.
void TestChartScale::valueScale()
{
    QFETCH(qreal, top);
    QFETCH(qreal, maximum);
    QFETCH(qreal, step);

    const ValueScale scale = ValueScaleAbove(top);
    QVERIFY(qFuzzyCompare(scale.maximum, maximum));
    QVERIFY(qFuzzyCompare(scale.step, step));
    QVERIFY(scale.intervals() >= 1 && scale.intervals() <= kValueAxisIntervals);
    if (top > 0 && std::isfinite(top))
        QVERIFY(scale.maximum > top);
}

void TestChartScale::tickText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("whole numbers, no group separator")
        << "de_DE" << 2295.0 << QStringList{"0", "1000", "2000", "3000"};
    QTest::newRow("decimals in the user's way") << "de_DE" << 0.3 << QStringList{"0,0", "0,1", "0,2", "0,3", "0,4"};
    QTest::newRow("decimals, English") << "en_US" << 0.3 << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4"};
}

void TestChartScale::tickText()
{
    QFETCH(QString, locale);
    QFETCH(qreal, top);
    QFETCH(QStringList, texts);

    // The default locale is put back before comparing, because a failing QCOMPARE returns from the
    // test and would leave the locale changed for every later row and test.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const ValueScale scale = ValueScaleAbove(top);
    QStringList shown;
    for (int index = 0; index <= scale.intervals(); ++index)
        shown.append(scale.tickText(index));
    QLocale::setDefault(before);
    QCOMPARE(shown, texts);
}

void TestChartScale::labelledSlots_data()
{
    QTest::addColumn<qreal>("slotWidth");
    QTest::addColumn<qreal>("labelWidth");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qsizetype>>("labelled");

    QTest::newRow("a year: every month") << 36.0 << 18.0 << 12
                                         << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Counting back from the newest slot, 7, every third slot is labelled: 7, 4 and 1, so slot 0
    // goes without.
    QTest::newRow("narrow: every third, the newest included")
        << 10.0 << 18.0 << 8 << QList<qsizetype>{1, 4, 7};
    QTest::newRow("one month") << 400.0 << 18.0 << 1 << QList<qsizetype>{0};
    QTest::newRow("no months") << 400.0 << 18.0 << 0 << QList<qsizetype>{};
    // A slot width of zero labels every slot, and the gap check below is skipped for it.
    QTest::newRow("no width: every month") << 0.0 << 18.0 << 3 << QList<qsizetype>{0, 1, 2};
}

// Labels stand far enough apart to keep a gap, and the newest always has one.
void TestChartScale::labelledSlots()
{
    QFETCH(qreal, slotWidth);
    QFETCH(qreal, labelWidth);
    QFETCH(int, count);
    QFETCH(QList<qsizetype>, labelled);

    const qsizetype step = LabelStep(slotWidth, labelWidth);
    QCOMPARE(LabelledSlots(count, step), labelled);
    if (slotWidth > 0 && labelled.size() > 1)
        QVERIFY(slotWidth * qreal(step) > labelWidth);
}

// Slots side by side across the area, 0 at its bottom, the maximum at its top.
void TestChartScale::slotPlot()
{
    // A 100 by 50 area from x 10 with four slots 25 wide: slot 0 is centred at 10 + 12.5 = 22.5,
    // and value 5 on a scale up to 10 lies at 50 - 25 = 25.
    const SlotPlot plot(QRectF(10, 0, 100, 50), 4, ValueScale{10, 5});
    QCOMPARE(plot.slotWidth(), 25.0);
    QCOMPARE(plot.slotCentre(0), 22.5);
    QCOMPARE(plot.slotCentre(3), 97.5);
    QCOMPARE(plot.y(0), 50.0);
    QCOMPARE(plot.y(5), 25.0);
    QCOMPARE(plot.y(10), 0.0);
    QCOMPARE(plot.y(20), 0.0);  // above the scale: on the top
    QCOMPARE(plot.y(-5), 50.0); // below 0: on the bottom
    QCOMPARE(plot.y(std::numeric_limits<qreal>::quiet_NaN()), 50.0);
    // A bar half the slot wide is 12.5 wide around slot 1's centre 47.5, so its left edge is
    // 41.25; from 0 to 5 it spans y 25 to 50.
    QCOMPARE(plot.bar(1, 0, 5, 0.5), QRectF(41.25, 25, 12.5, 25));
    QCOMPARE(plot.bar(1, 5, 10, 0.5), QRectF(41.25, 0, 12.5, 25)); // stacked on it
    // slotAt covers x from 10 up to but not including 110; x 60 lies 50 into it, in slot 2.
    QCOMPARE(plot.slotAt(9.9), -1);
    QCOMPARE(plot.slotAt(10), 0);
    QCOMPARE(plot.slotAt(60), 2);
    QCOMPARE(plot.slotAt(109.9), 3);
    QCOMPARE(plot.slotAt(110), -1);

    // A plot made for no slots still reports one slot.
    const SlotPlot empty(QRectF(0, 0, 100, 50), 0, ValueScale{});
    QCOMPARE(empty.slotCount(), 1);
}

QTEST_GUILESS_MAIN(TestChartScale)
#include "tst_chartscale.moc"
