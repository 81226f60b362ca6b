#pragma once

#include "chart/chartpainter.h"
#include "chart/chartscale.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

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
// the chart is ever shown. It draws itself only when Qt asks it to paint:
// nothing in it runs while the window rests.
class MyChart : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        qreal traffic = 0;
        qreal limit = 0;
    };

    // The most months the chart shows: ten years. More bars would be thinner
    // than a pixel in a chart some 450 pixels wide; the listing keeps every
    // month.
    static constexpr qsizetype kMaxChartedMonths = 120;

    explicit MyChart(QWidget *parent = nullptr);

    // Replaces every row with the last kMaxChartedMonths of rows (oldest
    // first, so these are the newest months); projection is the current
    // (last) month's projected traffic.
    void setRows(const QList<Row> &rows, std::optional<qreal> projection = std::nullopt);

    int rowCount() const;
    QStringList rowLabels() const;
    QList<qreal> trafficValues() const;
    // What the lighter extension adds on top of each month's bar.
    QList<qreal> projectionValues() const;
    QList<qreal> limitValues() const;
    // The tip of the bar of month index.
    QString barTip(int index) const;
    // Where the bar of month index stands, its extension included: the area
    // that shows its tip.
    QRectF barRect(int index) const;
    // The short labels under the bars, the months they stand under and the
    // room each takes.
    QStringList monthLabels() const;
    QList<int> labelledMonths() const;
    QList<QRectF> monthLabelRects() const;
    // Names of the two series: "Traffic", "Limit".
    QStringList seriesNames() const;
    // The entries the legend shows.
    QStringList legendEntries() const;
    // The range of the value axis.
    qreal axisMinimum() const;
    qreal axisMaximum() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where everything goes at the chart's present size.
    struct Layout {
        QRectF legend;
        QRectF valueAxis;
        SlotPlot plot;
        QRectF labelRow;
        QList<qsizetype> labelled;
    };
    Layout layout() const;
    ValueScale valueScale() const;
    QList<LegendEntry> legend() const;
    QSizeF labelSize(qsizetype month) const;
    QString labelText(qsizetype month) const;
    QList<QRectF> labelRects(const Layout &layout) const;
    void showBarTip(const QPoint &position, const QPoint &globalPosition);

    QList<Row> m_rows;
    std::optional<qreal> m_projection;
    QStringList m_shortLabels;
    // The room the widest short label needs.
    qreal m_labelWidth = 0;
};
