#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// What the history's drawings share: a value axis from 0 to a round top
// with round steps, and the mapping of values into a plot rectangle.

struct ValueAxis {
    double top = 1;  // the highest value the axis shows
    double step = 1; // between two grid lines: 1, 2, 2.5 or 5 times a power of ten

    // The smallest round axis that holds highest with about ticks steps.
    static ValueAxis Fitting(double highest, int ticks = 5);
};

// x from 0 to width, y from 0 (bottom) to the axis' top, in rect.
class PlotArea {
public:
    // Room around the plot in a drawing: the values at the left, a legend
    // above, labels below.
    static constexpr double kLeftMargin = 52;
    static constexpr double kRightMargin = 14;
    static constexpr double kTopMargin = 26;
    static constexpr double kBottomMargin = 22;

    // The plot inside a drawing of size, with the margins above around it.
    static QRectF PlotRect(const QSizeF &size);

    PlotArea(const QRectF &rect, double width, const ValueAxis &axis);

    QPointF at(double x, double y) const;
    double xAt(double x) const;
    double yAt(double y) const;
    const QRectF &rect() const { return m_rect; }
    const ValueAxis &axis() const { return m_axis; }

    // Grid lines and their values at the left, the frame's bottom line.
    void drawValueAxis(QPainter &painter) const;
    // A horizontal line across the whole plot at value y.
    void drawLevel(QPainter &painter, double y, const QColor &colour) const;

private:
    QRectF m_rect;
    double m_width;
    ValueAxis m_axis;
};

// The colours of the history window, named once.
namespace HistoryColours {
inline const QColor kReadings(31, 95, 191);
inline const QColor kProjection(127, 166, 223);
inline const QColor kRecentPace(224, 123, 0);
inline const QColor kLimit(208, 16, 16);
inline const QColor kAxis(96, 96, 96);
inline const QColor kGrid(224, 224, 224);
inline const QColor kOnPage(59, 115, 185);
inline const QColor kHistoryOnly(168, 188, 214);
} // namespace HistoryColours

// One entry of a legend: a short line or box in colour, then the text;
// returns where the next entry starts.
double DrawLegendEntry(QPainter &painter, QPointF at, const QColor &colour, Qt::PenStyle style,
                       const QString &text);
