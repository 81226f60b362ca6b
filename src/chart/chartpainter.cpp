/*
 * Draws the chart parts with a QPainter, and each painting function saves and restores the painter
 * so that its pen, font and render hints do not leak to the caller. Positions come from a
 * SlotPlot, whose y() maps values to rows and slotCentre() maps slots to columns. ValueAxisWidth
 * must reserve the room PaintValueAxis draws into, so both use the same font height, gaps and tick
 * length. Grid lines, bars and legend markers sit on rounded pixels with antialiasing off; only
 * the line through the slots is smoothed.
 */
#include "chart/chartpainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kTickLength = 3;
constexpr qreal kTickTextGap = 2;
constexpr qreal kMarkerSize = 8;
constexpr qreal kMarkerTextGap = 4;
constexpr qreal kLegendEntryGap = 12;

} // namespace

qreal ValueAxisWidth(const ValueScale &scale, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (int index = 0; index <= scale.intervals(); ++index)
        widest = std::max(widest, metrics.horizontalAdvance(scale.tickText(index)));
    // From left to right: the strip for the turned title (one font height), a gap, the widest
    // label, a gap and the tick.
    return metrics.height() + kTickTextGap + widest + kTickTextGap + kTickLength;
}

void PaintValueAxis(QPainter &painter, const SlotPlot &plot, const QRectF &axisArea,
                    const QString &title, const QFont &font, const ChartInk &ink)
{
    const QRectF &area = plot.area();
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const ValueScale &scale = plot.scale();
    for (int index = 0; index <= scale.intervals(); ++index) {
        // Rounding puts each grid line on a whole pixel, so with antialiasing off it stays one
        // crisp pixel wide.
        const qreal y = std::round(plot.y(scale.tick(index)));
        // Tick 0 is the base line of the plot and is drawn in the axis colour.
        painter.setPen(index == 0 ? ink.axis : ink.grid);
        painter.drawLine(QPointF(area.left() - kTickLength, y), QPointF(area.right(), y));
        // The label ends a gap left of the tick and is right-aligned, so labels of any width line
        // up at the tick.
        const QRectF textRect(axisArea.left(), y - metrics.height() / 2,
                              area.left() - kTickLength - kTickTextGap - axisArea.left(),
                              metrics.height());
        painter.setPen(ink.text);
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, scale.tickText(index));
    }
    painter.setPen(ink.axis);
    painter.drawLine(QPointF(area.left(), area.top()), QPointF(area.left(), area.bottom()));
    // The title reads upwards, centred on the plot's height.
    painter.setPen(ink.text);
    painter.translate(axisArea.left(), area.center().y());
    painter.rotate(-90);
    // After the turn, x runs upwards and y runs to the right, so this rectangle lies in the first
    // font-height strip of axisArea, the part that ValueAxisWidth reserves.
    painter.drawText(QRectF(-area.height() / 2, 0, area.height(), metrics.height()),
                     Qt::AlignCenter, title);
    painter.restore();
}

// The border is four strips beside the fill, not a rectangle under it, so
// that a see-through fill shows what lies behind the bar.
void PaintBar(QPainter &painter, const QRectF &bar, const QColor &fill, const QColor &border)
{
    const QRect pixels = bar.toRect();
    // A bar that rounds to nothing, such as a zero value, draws nothing.
    if (pixels.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect inner = pixels.adjusted(1, 1, -1, -1);
    // A bar two pixels or less across has no room for a fill and becomes solid border.
    if (inner.isEmpty()) {
        painter.fillRect(pixels, border);
    } else {
        painter.fillRect(inner, fill);
        // The top and bottom rows span the full width, and the side columns only the inner height,
        // so no corner pixel is painted twice; a doubled corner would show darker with a
        // see-through border. For a 10 by 6 bar, the fill is 8 by 4 at offset (1, 1).
        painter.fillRect(QRect(pixels.left(), pixels.top(), pixels.width(), 1), border);
        painter.fillRect(QRect(pixels.left(), pixels.bottom(), pixels.width(), 1), border);
        painter.fillRect(QRect(pixels.left(), inner.top(), 1, inner.height()), border);
        painter.fillRect(QRect(pixels.right(), inner.top(), 1, inner.height()), border);
    }
    painter.restore();
}

void PaintLineThroughSlots(QPainter &painter, const SlotPlot &plot, const QList<qreal> &values,
                           const QPen &pen)
{
    if (values.isEmpty())
        return;
    // The path starts at the left edge at the height of the first value and ends at the right edge
    // at the height of the last one.
    QPainterPath path(QPointF(plot.area().left(), plot.y(values.first())));
    for (qsizetype slot = 0; slot < values.size(); ++slot)
        path.lineTo(plot.slotCentre(slot), plot.y(values[slot]));
    path.lineTo(plot.area().right(), plot.y(values.last()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    // Without a brush the open path is only stroked and never filled as a closed shape.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

QRectF SlotLabelRect(const SlotPlot &plot, qsizetype slot, const QSizeF &size, const QRectF &below)
{
    const qreal widest = below.right() - size.width();
    // The upper bound is at least below.left(), so std::clamp never gets bounds in the wrong
    // order; a label wider than the row is pinned to its left edge. For a row from 0 to 100, a
    // width of 30 and a centre of 95, left is 80, clamped to 70.
    const qreal left = std::clamp(plot.slotCentre(slot) - size.width() / 2, below.left(),
                                  std::max(below.left(), widest));
    return QRectF(QPointF(left, below.top()), size);
}

void PaintSlotLabels(QPainter &painter, const QList<QRectF> &rects, const QStringList &texts,
                     const QFont &font, const ChartInk &ink)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(ink.text);
    // Only pairs are drawn, so the longer list's extra items are ignored.
    for (qsizetype i = 0; i < rects.size() && i < texts.size(); ++i)
        painter.drawText(rects[i], Qt::AlignHCenter | Qt::AlignTop, texts[i]);
    painter.restore();
}

void PaintLegend(QPainter &painter, const QRectF &row, const QList<LegendEntry> &entries,
                 const QFont &font, const ChartInk &ink)
{
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const LegendEntry &entry : entries)
        width += kMarkerSize + kMarkerTextGap + metrics.horizontalAdvance(entry.text);
    // The gaps lie only between entries, and std::max keeps an empty legend at width 0.
    width += kLegendEntryGap * std::max<qsizetype>(0, entries.size() - 1);
    // Starting on a whole pixel keeps the markers sharp.
    qreal x = std::round(row.center().x() - width / 2);
    const qreal middle = std::round(row.center().y());
    painter.save();
    painter.setFont(font);
    for (const LegendEntry &entry : entries) {
        const QRectF marker(x, middle - kMarkerSize / 2, kMarkerSize, kMarkerSize);
        if (entry.border.isValid()) {
            PaintBar(painter, marker, entry.colour, entry.border);
        } else {
            // An entry without a border colour gets a two-pixel line across the marker's middle in
            // place of a box.
            painter.fillRect(QRectF(marker.left(), middle - 1, kMarkerSize, 2), entry.colour);
        }
        x += kMarkerSize + kMarkerTextGap;
        const qreal textWidth = metrics.horizontalAdvance(entry.text);
        painter.setPen(ink.text);
        // The rectangle has one pixel of slack over the measured advance.
        painter.drawText(QRectF(x, row.top(), textWidth + 1, row.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.text);
        x += textWidth + kLegendEntryGap;
    }
    painter.restore();
}
