/*
 * Chooses a value scale with round steps and maps values and slot indices to positions inside a
 * plot rectangle. ValueScaleAbove picks a maximum and step for the highest value, which
 * HighestValue finds. SlotPlot splits the area into equal columns and clamps values into its
 * height. LabelStep and LabelledSlots thin out slot labels so that they do not overlap.
 */
#include "chart/chartscale.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Room above the highest value, as a share of it.
constexpr qreal kHeadroom = 0.1;
// Space between two labels, in the units of their width.
constexpr qreal kLabelGap = 10;

// The smallest of 1, 2, 5 and 10 times a power of ten that is at least x
// (x > 0).
qreal RoundStepAtLeast(qreal x)
{
    // For x = 0.37 the power is 0.1 and the loop returns 0.5; for x = 7 no factor is enough and
    // the result is 10.
    const qreal power = std::pow(10.0, std::floor(std::log10(x)));
    for (const qreal factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= x)
            return factor * power;
    }
    return 10 * power;
}

} // namespace

int ValueScale::intervals() const
{
    // The maximum is a whole number of steps, but the division may miss an integer slightly, so it
    // is rounded and not truncated.
    return int(std::lround(maximum / step));
}

QString ValueScale::tickText(int index) const
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The step is a power of ten times 1, 2 or 5, which log10 may miss by
    // a hair.
    const int decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    // For a step of 0.5, floor(log10) is -1, which gives one decimal; for a step of 20 it gives
    // none.
    return locale.toString(tick(index), 'f', decimals);
}

ValueScale ValueScaleAbove(qreal top, int maxIntervals)
{
    const qreal reach = top * (1 + kHeadroom);
    // Zero, negative, NaN or infinite tops give the default scale.
    if (!(reach > 0) || !std::isfinite(reach))
        return {};
    const qreal step = RoundStepAtLeast(reach / maxIntervals);
    // With top = 37 and 5 intervals: reach is 40.7, the step is 10, and the maximum is 50. Because
    // step is at least reach / maxIntervals, the result never has more intervals than
    // maxIntervals.
    return {std::ceil(reach / step) * step, step};
}

qreal HighestValue(const QList<qreal> &values)
{
    // Starting at 0 means empty or all-negative input gives 0, and non-finite values are skipped.
    qreal highest = 0;
    for (const qreal value : values) {
        if (std::isfinite(value))
            highest = std::max(highest, value);
    }
    return highest;
}

qsizetype LabelStep(qreal slotWidth, qreal labelWidth)
{
    if (!(slotWidth > 0))
        return 1;
    // A slot 12 wide with labels 30 wide: (30 + 10) / 12 rounds up to 4, so every fourth slot is
    // labelled.
    return std::max<qsizetype>(1, qsizetype(std::ceil((labelWidth + kLabelGap) / slotWidth)));
}

QList<qsizetype> LabelledSlots(qsizetype count, qsizetype step)
{
    QList<qsizetype> labelled;
    if (count <= 0 || step <= 0)
        return labelled;
    // The start is chosen so that the last slot is always labelled: 10 slots with step 4 give 1, 5
    // and 9.
    for (qsizetype slot = (count - 1) % step; slot < count; slot += step)
        labelled.append(slot);
    return labelled;
}

// At least one slot, so slotWidth never divides by zero.
SlotPlot::SlotPlot(const QRectF &area, qsizetype slotCount, const ValueScale &scale)
    : m_area(area)
    , m_slotCount(std::max<qsizetype>(1, slotCount))
    , m_scale(scale)
{
}

qreal SlotPlot::slotWidth() const
{
    return m_area.width() / qreal(m_slotCount);
}

qreal SlotPlot::slotCentre(qsizetype slot) const
{
    return m_area.left() + (qreal(slot) + 0.5) * slotWidth();
}

qreal SlotPlot::y(qreal value) const
{
    if (std::isnan(value))
        value = 0;
    // Clamping keeps negative and too-large values on the plot's bottom and top edges.
    const qreal share = std::clamp(value / m_scale.maximum, 0.0, 1.0);
    return m_area.bottom() - share * m_area.height();
}

QRectF SlotPlot::bar(qsizetype slot, qreal from, qreal to, qreal widthShare) const
{
    const qreal width = slotWidth() * widthShare;
    const qreal top = y(to);
    return QRectF(slotCentre(slot) - width / 2, top, width, y(from) - top);
}

qsizetype SlotPlot::slotAt(qreal x) const
{
    if (x < m_area.left() || x >= m_area.right())
        return -1;
    // std::min guards against x just below the right edge rounding up to one slot past the last.
    return std::min(m_slotCount - 1, qsizetype((x - m_area.left()) / slotWidth()));
}
