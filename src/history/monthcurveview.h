#pragma once

#include "history/monthcurve.h"

#include <QWidget>

class PlotArea;
struct ValueAxis;

// The current month in the history window: the readings as a cumulative
// curve over the days of the month, the limit line, and from the newest
// reading the straight-line projection and the one at the recent pace to
// the month's end. The value axis holds the limit and the readings; a
// projection far above them leaves the plot at its top edge.
class MonthCurveView : public QWidget {
    Q_OBJECT
public:
    explicit MonthCurveView(QWidget *parent = nullptr);

    void setCurve(const MonthCurve &curve);
    const MonthCurve &curve() const { return m_curve; }
    // The top of the value axis as drawn now.
    double axisTop() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ValueAxis valueAxis() const;
    PlotArea plotArea() const;
    void drawDays(QPainter &painter, const PlotArea &area) const;
    void drawProjection(QPainter &painter, const PlotArea &area, double atEnd, const QColor &colour,
                        bool labelAbove) const;
    void drawReadings(QPainter &painter, const PlotArea &area) const;
    void drawLegend(QPainter &painter) const;

    MonthCurve m_curve;
};
