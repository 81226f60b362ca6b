#pragma once

#include "chart/chartscale.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QPen;

// Drawing helpers for the program's charts, in the units of a SlotPlot:
// value axis with grid, bars, a line through the slots, labels under the
// slots and a legend. They draw with the painter's current transformation,
// so a chart stays sharp on a screen of any scale.

// A legend entry: a filled box with a border, or a short line.
struct LegendEntry {
    QString text;
    QColor colour;
    QColor border; // invalid for a line
};

// Texts and lines of the chart's frame.
struct ChartInk {
    QColor background = Qt::white;
    QColor text = QColor(0x44, 0x44, 0x44);
    QColor grid = QColor(0xe2, 0xe2, 0xe2);
    QColor axis = QColor(0xb0, 0xb0, 0xb0);
};

// The width the value axis takes left of the plot: its title turned on its
// side, then the widest tick label.
qreal ValueAxisWidth(const ValueScale &scale, const QFont &font);
// A grid line across the plot and a label left of it at every tick, the
// axis line, and the title turned upwards at the left edge of axisArea.
void PaintValueAxis(QPainter &painter, const SlotPlot &plot, const QRectF &axisArea,
                    const QString &title, const QFont &font, const ChartInk &ink);

// A bar with a border of one pixel, its edges on whole pixels.
void PaintBar(QPainter &painter, const QRectF &bar, const QColor &fill, const QColor &border);

// A line through the value of each slot at its centre, stretched to both
// edges of the plot, so that a single slot shows a line and not a point.
void PaintLineThroughSlots(QPainter &painter, const SlotPlot &plot, const QList<qreal> &values,
                           const QPen &pen);

// The rectangle a label of size takes under slot: centred on the slot at
// the top of the row below, and moved sideways as far as it must to stay
// inside that row.
QRectF SlotLabelRect(const SlotPlot &plot, qsizetype slot, const QSizeF &size,
                     const QRectF &below);
// Each text in its rectangle, lines centred.
void PaintSlotLabels(QPainter &painter, const QList<QRectF> &rects, const QStringList &texts,
                     const QFont &font, const ChartInk &ink);

// The legend's entries side by side, centred in row.
void PaintLegend(QPainter &painter, const QRectF &row, const QList<LegendEntry> &entries,
                 const QFont &font, const ChartInk &ink);
