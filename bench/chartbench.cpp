// Cost of charting a table by its number of month rows, with every label
// the same and with every label different; and a whole page at the
// transfer's size limit, evaluated and charted as the window does. Charting
// is taking the rows and painting the chart once at the window's size.

#include "mainwindow/mychart.h"
#include "traffic/inetctrl.h"
#include "traffic/statisticspage.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

QList<MyChart::Row> Rows(qsizetype count, bool sameLabel)
{
    QList<MyChart::Row> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        rows.append({sameLabel ? QStringLiteral("jan 2024") : QStringLiteral("m %1").arg(i),
                     qreal(i % 1000), 900});
    }
    return rows;
}

// The chart at the size it has in the window, and a picture to paint it on.
struct PaintedChart {
    MyChart chart;
    QImage picture;

    PaintedChart()
    {
        chart.resize(441, 161);
        picture = QImage(chart.size(), QImage::Format_RGB32);
    }

    void show(const QList<MyChart::Row> &rows)
    {
        chart.setRows(rows);
        chart.render(&picture);
    }
};

void BM_ChartRows(benchmark::State &state)
{
    const bool sameLabel = state.range(1) != 0;
    const QList<MyChart::Row> rows = Rows(state.range(0), sameLabel);
    PaintedChart painted;
    for (auto _ : state) {
        painted.show(rows);
        benchmark::DoNotOptimize(painted.picture.constBits());
    }
    state.counters["rows"] = double(rows.size());
    state.SetLabel(sameLabel ? "same label" : "distinct labels");
}

// A page of the largest size the transfer accepts, made of short month
// rows that all carry the same label (as the 72 KB page that once took
// seconds): the evaluation and the chart, as the window runs them.
void BM_EvaluateAndChartLargestPage(benchmark::State &state)
{
    const QString row = QStringLiteral("<tr><td>jan</td><td>1</td><td>2</td></tr>");
    QString page = QStringLiteral("<html>Traffic-Auswertung<table><tr><th>t</th></tr>"
                                  "<tr><th>m</th></tr>");
    const QString end = QStringLiteral("</table></html>");
    const qsizetype count = (InetCtrl::kMaxBodyBytes - page.size() - end.size()) / row.size();
    page.reserve(InetCtrl::kMaxBodyBytes);
    for (qsizetype i = 0; i < count; ++i)
        page += row;
    page += end;
    PaintedChart painted;
    for (auto _ : state) {
        const StatisticsResult result = EvaluateStatisticsPage(page, QStringLiteral("1000"));
        QList<MyChart::Row> rows;
        rows.reserve(result.months.size());
        for (const MonthRow &month : result.months)
            rows.append({month.label, month.value, result.limit});
        painted.show(rows);
        benchmark::DoNotOptimize(painted.picture.constBits());
    }
    state.counters["rows"] = double(count);
    state.counters["chars"] = double(page.size());
}

} // namespace

BENCHMARK(BM_ChartRows)
    ->ArgsProduct({{MyChart::kMaxChartedMonths, 4000, 700000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateAndChartLargestPage)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The chart is a widget; it needs no screen to be measured.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
