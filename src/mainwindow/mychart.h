#pragma once

#include <QChartView>
#include <QList>
#include <QString>
#include <QStringList>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QLineSeries;
class QValueAxis;

// The monthly traffic chart: one row per month (oldest first), the month's
// traffic as a bar of the series "Traffic" and the monthly limit as the
// line "Limit" across the whole plot. The value axis is in MB and always
// reaches above both the limit and the highest bar.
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
    // first, so these are the newest months).
    void setRows(const QList<Row> &rows);

    int rowCount() const;
    QStringList rowLabels() const;
    // The texts under the bars (rich text, see mychart.cpp).
    QStringList axisCategories() const;
    QList<qreal> trafficValues() const;
    QList<qreal> limitValues() const;
    // Names of the two series, as the legend shows them: "Traffic", "Limit".
    QStringList seriesNames() const;
    // The range of the value axis.
    qreal axisMinimum() const;
    qreal axisMaximum() const;

private:
    void buildChart();
    void updateLimitLine();
    void updateValueAxis();

    QList<Row> m_rows;
    QBarSet *m_trafficSet = nullptr;
    QBarSeries *m_trafficSeries = nullptr;
    QLineSeries *m_limitSeries = nullptr;
    QBarCategoryAxis *m_monthAxis = nullptr;
    QValueAxis *m_valueAxis = nullptr;
};
