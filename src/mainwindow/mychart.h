#pragma once

#include <QChartView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QBarCategoryAxis;
class QBarSet;
class QCategoryAxis;
class QLineSeries;
class QStackedBarSeries;
class QValueAxis;

// The monthly traffic chart: one row per month (oldest first), the month's
// traffic as a bar of the series "Traffic" and the monthly limit as the
// line "Limit" across the whole plot. The projection of the current month,
// when there is one, extends its bar in a lighter shade ("Hochrechnung").
// The value axis is in MB and always reaches above the limit, the highest
// bar and the projection.
//
// Under the bars stand short month labels ("Dez 26"), only every so many
// months when the chart is too narrow for one under each bar; a bar's tip
// gives the full label and its traffic.
//
// It starts with four sample rows, which the first result replaces before
// the chart is ever shown.
class MyChart : public QChartView {
    Q_OBJECT
public:
    struct Row {
        QString label;
        qreal traffic = 0;
        qreal limit = 0;
    };

    // The most months the chart shows: ten years. More bars would be thinner
    // than a pixel in a chart some 450 pixels wide, and Qt's category axis
    // compares each new label with all before it, so a table of thousands of
    // months is charted by its newest ones; the listing keeps every month.
    static constexpr qsizetype kMaxChartedMonths = 120;

    explicit MyChart(QWidget *parent = nullptr);

    // Replaces every row with the last kMaxChartedMonths of rows (oldest
    // first, so these are the newest months); projection is the current
    // (last) month's projected traffic.
    void setRows(const QList<Row> &rows, std::optional<qreal> projection = std::nullopt);

    int rowCount() const;
    QStringList rowLabels() const;
    // One category per month, which places its bar.
    QStringList axisCategories() const;
    // The short labels under the bars (rich text, see mychart.cpp), with the
    // month each stands under.
    QStringList monthLabels() const;
    QList<int> labelledMonths() const;
    QList<qreal> trafficValues() const;
    // What the lighter extension adds on top of each month's bar.
    QList<qreal> projectionValues() const;
    // The tip of the bar of month index.
    QString barTip(int index) const;
    QList<qreal> limitValues() const;
    // Names of the two series: "Traffic", "Limit".
    QStringList seriesNames() const;
    // The entries the legend shows.
    QStringList legendEntries() const;
    // The range of the value axis.
    qreal axisMinimum() const;
    qreal axisMaximum() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildChart();
    void updateProjection();
    void updateLimitLine();
    void updateValueAxis();
    void updateMonthLabels();
    void showBarTip(bool hovered, int index);

    QList<Row> m_rows;
    std::optional<qreal> m_projection;
    QStringList m_shortLabels;
    // The room the widest short label needs.
    qreal m_labelWidth = 0;
    // Every how many months a label stands, counted back from the newest.
    qsizetype m_labelStep = 0;
    QBarSet *m_trafficSet = nullptr;
    QBarSet *m_projectionSet = nullptr;
    QStackedBarSeries *m_trafficSeries = nullptr;
    QLineSeries *m_limitSeries = nullptr;
    QBarCategoryAxis *m_monthAxis = nullptr;
    QCategoryAxis *m_labelAxis = nullptr;
    QValueAxis *m_valueAxis = nullptr;
};
