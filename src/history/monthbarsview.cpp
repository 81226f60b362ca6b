/*
 * Draws the stored months as a bar chart. setMonths keeps the list and the limit and schedules a
 * repaint. paintEvent draws the legend, then either a placeholder text or a value axis fitted to
 * the highest month or the limit, one bar per month slot, thinned-out labels and the limit line.
 * Months not on the page get a lighter fill with a diagonal hatch over it in the on-page colour.
 */
#include "history/monthbarsview.h"

#include "history/plotarea.h"
#include "traffic/outlooktexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Of each month's slot, the bar takes this share; the rest is the gap.
constexpr double kBarShare = 0.7;
// Extra room added to the width of one label, so that neighbouring labels never touch.
constexpr double kLabelGap = 8;

} // namespace

MonthBarsView::MonthBarsView(QWidget *parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void MonthBarsView::setMonths(const QList<StoredMonth> &months, double limit)
{
    m_months = months;
    m_limit = limit;
    update();
}

QSize MonthBarsView::sizeHint() const
{
    return {620, 180};
}

void MonthBarsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawLegend(painter);
    if (m_months.isEmpty()) {
        painter.setPen(HistoryColours::kAxis);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Noch keine Monate im Verlauf"));
        return;
    }
    // The axis holds the limit even when every month stays below it, so that the limit line lies
    // inside the plot.
    double highest = m_limit;
    for (const StoredMonth &month : m_months)
        highest = std::max(highest, month.megabytes);
    const QRectF plot = PlotArea::PlotRect(size());
    // x runs from 0 to the number of months, one unit per slot: month i fills the slot from i to i
    // + 1.
    const PlotArea area(plot, double(m_months.size()), ValueAxis::Fitting(highest));
    area.drawValueAxis(painter);

    const QFontMetricsF metrics(painter.font());
    const double slot = plot.width() / double(m_months.size());
    // Labels under as many bars as there is room for, the newest always.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("Mär 26")) + kLabelGap;
    // How many slots one label needs. For example, a label 48 px wide over slots of 20 px gives
    // ceil(2.4) = 3, so every third bar is labelled.
    const int every = std::max(1, int(std::ceil(labelWidth / slot)));
    for (qsizetype i = 0; i < m_months.size(); ++i) {
        const StoredMonth &month = m_months[i];
        // The bar is centred in its slot: with kBarShare 0.7, month i runs from i + 0.15 to i +
        // 0.85.
        const QRectF bar(
            QPointF(area.xAt(double(i) + (1 - kBarShare) / 2), area.yAt(month.megabytes)),
            QPointF(area.xAt(double(i) + (1 + kBarShare) / 2), area.yAt(0)));
        const QColor colour = month.onPage ? HistoryColours::kOnPage : HistoryColours::kHistoryOnly;
        painter.fillRect(bar, colour);
        if (!month.onPage)
            painter.fillRect(bar, QBrush(HistoryColours::kOnPage, Qt::BDiagPattern));
        // Counting from the newest index keeps the newest bar labelled. With every = 3 and 10
        // months, indices 9, 6, 3 and 0 get labels.
        if ((m_months.size() - 1 - i) % every != 0)
            continue;
        painter.setPen(HistoryColours::kAxis);
        painter.drawText(QRectF(area.xAt(double(i) + 0.5) - labelWidth / 2, plot.bottom() + 3,
                                labelWidth, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, ShortMonthLabel(month.label));
    }
    // Drawn after the bars so the line lies over them; a limit of 0 draws no line.
    if (m_limit > 0)
        area.drawLevel(painter, m_limit, HistoryColours::kLimit);
}

void MonthBarsView::drawLegend(QPainter &painter) const
{
    // The entries go in a row in the top margin, each starting where DrawLegendEntry says the
    // previous one ended.
    QPointF at(PlotArea::kLeftMargin, 4);
    at.setX(DrawLegendEntry(painter, at, HistoryColours::kOnPage, Qt::SolidLine,
                            QStringLiteral("auf der Seite")));
    at.setX(DrawLegendEntry(painter, at, HistoryColours::kHistoryOnly, Qt::SolidLine,
                            QStringLiteral("nur noch im Verlauf")));
    DrawLegendEntry(painter, at, HistoryColours::kLimit, Qt::SolidLine, QStringLiteral("Limit"));
}
