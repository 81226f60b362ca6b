/*
 * Fits round value axes and maps values into plot pixels, and draws the grid, level lines and
 * legend entries that both history charts share. ValueAxis::Fitting picks the axis top and step.
 * PlotArea maps x from 0 to its width and y from 0 to the axis top into its rectangle, with y
 * growing upwards.
 */
#include "history/plotarea.h"

#include "traffic/numbers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr double kLabelGap = 4;

// A horizontal line of this width drawn at y covers whole rows of pixels,
// sharp instead of smeared over two half-bright rows by antialiasing.
double Sharp(double y, int width)
{
    // An odd width lands on a pixel centre, an even one on a pixel border. For example, y = 100.3
    // gives 100.5 for width 1 and 100 for width 2.
    return width % 2 ? std::floor(y) + 0.5 : std::round(y);
}
constexpr double kLegendLine = 16;
constexpr double kLegendGap = 12;

} // namespace

ValueAxis ValueAxis::Fitting(double highest, int ticks)
{
    // Zero, a negative value or NaN (which the negated form also catches) gives the default axis
    // from 0 to 1 in steps of 1.
    if (!(highest > 0))
        return {};
    const double rough = highest / ticks;
    // For example, highest 1234 with 5 ticks gives rough 246.8 and power 100. Factors 1 and 2 fall
    // short, so 2.5 gives step 250, and the top is ceil(4.936) · 250 = 1250.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Used when even 5 · power falls short of rough: rough 600 gives power 100 and step 1000.
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    return {std::ceil(highest / step) * step, step};
}

QRectF PlotArea::PlotRect(const QSizeF &size)
{
    return {kLeftMargin, kTopMargin, size.width() - kLeftMargin - kRightMargin,
            size.height() - kTopMargin - kBottomMargin};
}

// A width of 0 or less is taken as 1, so that xAt never divides by zero.
PlotArea::PlotArea(const QRectF &rect, double width, const ValueAxis &axis)
    : m_rect(rect)
    , m_width(width > 0 ? width : 1)
    , m_axis(axis)
{
}

double PlotArea::xAt(double x) const
{
    return m_rect.left() + x / m_width * m_rect.width();
}

double PlotArea::yAt(double y) const
{
    // y = 0 is the bottom edge and y = top the top edge; axes from Fitting always have a top above
    // 0.
    return m_rect.bottom() - y / m_axis.top * m_rect.height();
}

QPointF PlotArea::at(double x, double y) const
{
    return {xAt(x), yAt(y)};
}

void PlotArea::drawValueAxis(QPainter &painter) const
{
    const QFontMetricsF metrics(painter.font());
    // The tolerance keeps the top grid line when rounding in i · step overshoots slightly, as 3 ·
    // 0.1 does against 0.3.
    for (int i = 0; i * m_axis.step <= m_axis.top * (1 + 1e-9); ++i) {
        const double value = i * m_axis.step;
        const double y = Sharp(yAt(value), 1);
        // The line at 0 is drawn in the axis colour as the frame's bottom, and the others in the
        // lighter grid colour.
        painter.setPen(QPen(i == 0 ? HistoryColours::kAxis : HistoryColours::kGrid, 1));
        painter.drawLine(QPointF(m_rect.left(), y), QPointF(m_rect.right(), y));
        const QString text = NumberText(ToSingle(value));
        painter.setPen(HistoryColours::kAxis);
        painter.drawText(
            QRectF(0, y - metrics.height() / 2, m_rect.left() - kLabelGap, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void PlotArea::drawLevel(QPainter &painter, double y, const QColor &colour) const
{
    const double at = Sharp(yAt(y), 2);
    painter.setPen(QPen(colour, 2));
    painter.drawLine(QPointF(m_rect.left(), at), QPointF(m_rect.right(), at));
}

double DrawLegendEntry(QPainter &painter, QPointF at, const QColor &colour, Qt::PenStyle style,
                       const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    const double middle = at.y() + metrics.height() / 2;
    painter.setPen(QPen(colour, 3, style));
    painter.drawLine(QPointF(at.x(), middle), QPointF(at.x() + kLegendLine, middle));
    painter.setPen(HistoryColours::kAxis);
    const double textLeft = at.x() + kLegendLine + kLabelGap;
    painter.drawText(QPointF(textLeft, at.y() + metrics.ascent()), text);
    // The next entry starts after this text plus the gap between entries.
    return textLeft + metrics.horizontalAdvance(text) + kLegendGap;
}
