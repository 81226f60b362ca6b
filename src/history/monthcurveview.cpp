/*
 * Paints the current month's curve. setCurve stores a MonthCurve and repaints. paintEvent builds a
 * PlotArea whose x runs over the days of the month and whose y axis comes from valueAxis, then
 * draws the day ticks, the limit, the two dashed projections and the readings; the last three are
 * clipped to the plot. axisTop reports the same axis top that painting uses. The labels of the two
 * projections go above or below their line ends by which one is higher, so that they stay apart.
 */
#include "history/monthcurveview.h"

#include "history/plotarea.h"
#include "traffic/numbers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// A projection may reach this far above the limit and the readings before
// it is cut off: further up it would squeeze the readings into a few pixels.
constexpr double kProjectionHeadroom = 1.5;
constexpr double kDotRadius = 2.5;
constexpr double kLabelGap = 6;
// Days labelled under the plot; drawDays adds the month's last day to these.
const int kLabelledDays[] = {1, 5, 10, 15, 20, 25};

} // namespace

MonthCurveView::MonthCurveView(QWidget *parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void MonthCurveView::setCurve(const MonthCurve &curve)
{
    m_curve = curve;
    update();
}

QSize MonthCurveView::sizeHint() const
{
    return {620, 260};
}

double MonthCurveView::axisTop() const
{
    return valueAxis().top;
}

ValueAxis MonthCurveView::valueAxis() const
{
    // The axis always covers the limit and every reading; a projection only widens it up to the
    // headroom.
    double highest = m_curve.limit;
    for (const MonthCurve::Point &point : m_curve.readings)
        highest = std::max(highest, point.megabytes);
    // For example, with readings and limit up to 1000 MB, a projection of 4000 MB fits the axis to
    // 1500, while one of 1200 fits it to 1200.
    const double headroom = highest * kProjectionHeadroom;
    for (const std::optional<double> &projection : {m_curve.projection, m_curve.recentProjection}) {
        if (projection)
            highest = std::max(highest, std::min(*projection, headroom));
    }
    return ValueAxis::Fitting(highest);
}

PlotArea MonthCurveView::plotArea() const
{
    const QRectF plot = PlotArea::PlotRect(size());
    // x runs from 0, the start of the 1st, to daysInMonth, the month's end.
    return PlotArea(plot, m_curve.daysInMonth, valueAxis());
}

void MonthCurveView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawLegend(painter);
    // drawProjection and drawReadings take the first and last reading, so painting has to stop
    // here when there is none.
    if (m_curve.readings.isEmpty()) {
        painter.setPen(HistoryColours::kAxis);
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Noch keine Ablesung in diesem Monat"));
        return;
    }
    const PlotArea area = plotArea();
    area.drawValueAxis(painter);
    drawDays(painter, area);
    if (m_curve.limit > 0)
        area.drawLevel(painter, m_curve.limit, HistoryColours::kLimit);
    painter.save();
    // The clip is one pixel wider at the top, right and bottom so that 2 px lines on the plot's
    // edge are not cut in half; a projection above the axis top is cut at the top edge.
    painter.setClipRect(area.rect().adjusted(0, -1, 1, 1));
    // The 0 only serves the comparison, since a missing projection is not drawn. When both are
    // equal, the straight projection is labelled above and the recent one below, so the two labels
    // never share a place.
    const double straight = m_curve.projection.value_or(0);
    const double recent = m_curve.recentProjection.value_or(0);
    if (m_curve.projection)
        drawProjection(painter, area, straight, HistoryColours::kProjection, straight >= recent);
    if (m_curve.recentProjection)
        drawProjection(painter, area, recent, HistoryColours::kRecentPace, recent > straight);
    // Drawn last, so that the readings lie over the projection lines.
    drawReadings(painter, area);
    painter.restore();
}

void MonthCurveView::drawDays(QPainter &painter, const PlotArea &area) const
{
    const QFontMetricsF metrics(painter.font());
    painter.setPen(HistoryColours::kAxis);
    QList<int> days(std::begin(kLabelledDays), std::end(kLabelledDays));
    days.append(m_curve.daysInMonth);
    for (const int day : days) {
        // Day d is ticked at x = d - 1, where that day begins; day 31 thus sits at 30, one day
        // left of the right edge.
        const double x = area.xAt(day - 1);
        painter.drawLine(QPointF(x, area.rect().bottom()), QPointF(x, area.rect().bottom() + 3));
        const QString text = QStringLiteral("%1.").arg(day);
        // The text is centred under its tick, with its baseline just below the tick.
        painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2,
                                 area.rect().bottom() + 4 + metrics.ascent()),
                         text);
    }
}

// The line from the newest reading to the month's end, and its figure in
// whole MB: above the line's end for the higher of the two projections,
// below it for the lower; for a line that leaves the plot at the top, under
// the top edge beside where it leaves, one above the other.
void MonthCurveView::drawProjection(QPainter &painter, const PlotArea &area, double atEnd,
                                    const QColor &colour, bool labelAbove) const
{
    const MonthCurve::Point &newest = m_curve.readings.last();
    const QPointF from = area.at(newest.day, newest.megabytes);
    const QPointF to = area.at(m_curve.daysInMonth, atEnd);
    painter.setPen(QPen(colour, 2, Qt::DashLine));
    painter.drawLine(from, to);

    const QRectF plot = area.rect();
    const QFontMetricsF metrics(painter.font());
    const QString text = NumberText(ToSingle(std::round(atEnd))) + QStringLiteral(" MB");
    const double width = metrics.horizontalAdvance(text);
    QRectF box(0, 0, width, metrics.height());
    if (to.y() < plot.top()) {
        // The x where the line crosses the top edge, by linear interpolation. For example, from
        // (100, 200) to (300, -100) with the top at 0: 100 + 200 · 200 / 300 ≈ 233.
        const double leaves =
            from.x() + (to.x() - from.x()) * (plot.top() - from.y()) / (to.y() - from.y());
        // Held inside the right edge; the lower projection's label goes one line below the higher
        // one's.
        box.moveTopLeft({std::min(leaves + kLabelGap, plot.right() - width),
                         plot.top() + 1 + (labelAbove ? 0 : metrics.height())});
    } else {
        // Inside the plot, the label is right-aligned a gap away from the right edge and sits just
        // above or below the line's end.
        box.moveTopLeft({plot.right() - width - kLabelGap,
                         labelAbove ? to.y() - metrics.height() - 1 : to.y() + 1});
    }
    // The figure is drawn in a darker shade of its line's colour.
    painter.setPen(colour.darker(130));
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
}

void MonthCurveView::drawReadings(QPainter &painter, const PlotArea &area) const
{
    // The path starts at the first reading, so the loop's first lineTo adds only a zero-length
    // segment.
    QPainterPath path(area.at(m_curve.readings.first().day, m_curve.readings.first().megabytes));
    for (const MonthCurve::Point &point : m_curve.readings)
        path.lineTo(area.at(point.day, point.megabytes));
    painter.setPen(QPen(HistoryColours::kReadings, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setBrush(HistoryColours::kReadings);
    painter.setPen(Qt::NoPen);
    // Filled dots without an outline, drawn over the line at every reading.
    for (const MonthCurve::Point &point : m_curve.readings)
        painter.drawEllipse(area.at(point.day, point.megabytes), kDotRadius, kDotRadius);
}

void MonthCurveView::drawLegend(QPainter &painter) const
{
    QPointF at(PlotArea::kLeftMargin, 4);
    at.setX(DrawLegendEntry(painter, at, HistoryColours::kReadings, Qt::SolidLine,
                            QStringLiteral("Ablesungen")));
    at.setX(DrawLegendEntry(painter, at, HistoryColours::kProjection, Qt::DashLine,
                            QStringLiteral("Hochrechnung")));
    at.setX(DrawLegendEntry(painter, at, HistoryColours::kRecentPace, Qt::DashLine,
                            QStringLiteral("Tempo der letzten Tage")));
    DrawLegendEntry(painter, at, HistoryColours::kLimit, Qt::SolidLine, QStringLiteral("Limit"));
}
