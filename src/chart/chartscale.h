#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// Where the parts of a bar chart go, without drawing anything: a value
// axis from 0 to a round maximum, one slot per column from left to right,
// and which slots have room for a label under them.

// The value axis: 0 to maximum in intervals of step, each step 1, 2 or 5
// times a power of ten, so that every tick reads as a round number.
struct ValueScale {
    qreal maximum = 1;
    qreal step = 1;

    int intervals() const;
    qreal tick(int index) const { return step * index; }
    // The label of a tick in the user's locale: no group separator, as many
    // decimals as the step needs.
    QString tickText(int index) const;
};

// At most this many intervals: five ticks fit the left of a chart some
// 150 pixels high.
inline constexpr int kValueAxisIntervals = 4;

// The scale that reaches above top, with some room left above it so that a
// bar or line at the top stays clear of the edge. A top that is not above 0
// or not finite gives the scale 0 to 1.
ValueScale ValueScaleAbove(qreal top, int maxIntervals = kValueAxisIntervals);

// The highest finite value of values, or 0.
qreal HighestValue(const QList<qreal> &values);

// Every how many slots a label fits: labels of labelWidth in slots of
// slotWidth, with a gap between two labels.
qsizetype LabelStep(qreal slotWidth, qreal labelWidth);

// The slots of count that carry a label, every step-th counted back from
// the last: the newest column is always labelled.
QList<qsizetype> LabelledSlots(qsizetype count, qsizetype step);

// Values placed in a plot area: slots side by side across its width, the
// scale from its bottom (0) to its top (the maximum).
class SlotPlot {
public:
    SlotPlot(const QRectF &area, qsizetype slotCount, const ValueScale &scale);

    const QRectF &area() const { return m_area; }
    const ValueScale &scale() const { return m_scale; }
    qsizetype slotCount() const { return m_slotCount; }
    qreal slotWidth() const;
    qreal slotCentre(qsizetype slot) const;
    // The height of a value, kept inside the area: a negative value lies on
    // the bottom, one above the scale on the top.
    qreal y(qreal value) const;
    // A bar of slot from one value up to another, widthShare of the slot
    // wide and centred in it.
    QRectF bar(qsizetype slot, qreal from, qreal to, qreal widthShare) const;
    // The slot under the x position, or -1 outside the area.
    qsizetype slotAt(qreal x) const;

private:
    QRectF m_area;
    qsizetype m_slotCount;
    ValueScale m_scale;
};
