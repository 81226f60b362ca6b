#include "mainwindow/mychart.h"

#include "traffic/outlooktexts.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPen>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

const QString kTrafficName = QStringLiteral("Traffic");
const QString kProjectionName = QStringLiteral("Hochrechnung");
const QString kLimitName = QStringLiteral("Limit");
const QString kValueAxisTitle = QStringLiteral("MB");
const QColor kTrafficColour(0x2f, 0x6f, 0xb8);
const QColor kTrafficBorderColour(0x1d, 0x48, 0x7a);
const QColor kLimitColour(0xd0, 0x20, 0x20);
constexpr qreal kLimitPenWidth = 2;
// The projection is the same bar, only not there yet: the traffic's hue,
// mostly see-through.
constexpr int kProjectionAlpha = 80;
// Share of its slot a bar takes; the rest keeps the bars apart.
constexpr qreal kBarWidthShare = 0.7;
constexpr int kLabelPixelSize = 9;
constexpr int kLegendPixelSize = 10;
// Left, top, right, bottom.
const QMarginsF kChartMargins(4, 6, 6, 2);
// Between the plot and the labels under it.
constexpr qreal kLabelRowGap = 4;

// The chart has about 450 x 170 pixels; the default fonts would leave
// no room for the plot.
QFont smallFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QColor projectionColour()
{
    QColor colour = kTrafficColour;
    colour.setAlpha(kProjectionAlpha);
    return colour;
}

QList<MyChart::Row> sampleRows()
{
    return {{QStringLiteral("R1"), 3, 9}, {QStringLiteral("R2"), 6, 9},
            {QStringLiteral("R3"), 4, 9}, {QStringLiteral("R4"), 8, 9}};
}

// A label under a bar goes on two lines at its first blank, so that
// "Dez 26" takes the width of "Dez".
QStringList labelLines(const QString &label)
{
    const qsizetype blank = label.indexOf(u' ');
    if (blank > 0 && blank < label.size() - 1)
        return {label.left(blank), label.mid(blank + 1)};
    return {label};
}

qreal widestLine(const QStringList &lines, const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Two lines of labels: every label has room for its second line.
qreal labelRowHeight(const QFontMetricsF &metrics)
{
    return kLabelRowGap + 2 * metrics.lineSpacing();
}

} // namespace

MyChart::MyChart(QWidget *parent)
    : QWidget(parent)
{
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setRows(sampleRows());
}

void MyChart::setRows(const QList<Row> &rows, std::optional<qreal> projection)
{
    m_rows = rows.mid(std::max<qsizetype>(0, rows.size() - kMaxChartedMonths));
    m_projection = m_rows.isEmpty() ? std::nullopt : projection;
    m_shortLabels.clear();
    m_shortLabels.reserve(m_rows.size());
    const QFontMetricsF metrics(smallFont(kLabelPixelSize));
    m_labelWidth = 0;
    for (const Row &row : std::as_const(m_rows)) {
        m_shortLabels.append(ShortMonthLabel(row.label));
        m_labelWidth = std::max(m_labelWidth, widestLine(labelLines(m_shortLabels.last()), metrics));
    }
    update();
}

// Bars, projection and limit stay inside the plot, with some room above the top.
ValueScale MyChart::valueScale() const
{
    QList<qreal> values = trafficValues() + limitValues();
    if (m_projection)
        values.append(*m_projection);
    return ValueScaleAbove(HighestValue(values));
}

MyChart::Layout MyChart::layout() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(kChartMargins);
    const QFont labelFont = smallFont(kLabelPixelSize);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF legendMetrics(smallFont(kLegendPixelSize));
    const ValueScale scale = valueScale();

    const QRectF legend(inner.left(), inner.top(), inner.width(), legendMetrics.height());
    const qreal labelHeight = labelRowHeight(labelMetrics);
    // A line of room between legend and plot, half of it taken by the top
    // tick's label. The plot lies on whole pixels, so that every bar stands
    // on the same line.
    const qreal plotTop = std::round(legend.bottom() + labelMetrics.height());
    const qreal plotBottom = std::round(inner.bottom() - labelHeight);
    const qreal axisWidth = std::round(ValueAxisWidth(scale, labelFont));
    const QRectF valueAxis(inner.left(), plotTop, axisWidth, plotBottom - plotTop);
    const QRectF area(valueAxis.right(), plotTop, inner.right() - valueAxis.right(),
                      plotBottom - plotTop);
    const SlotPlot plot(area, m_rows.size(), scale);
    const QRectF labelRow(inner.left(), plotBottom + kLabelRowGap, inner.width(),
                          labelHeight - kLabelRowGap);
    return {legend, valueAxis, plot, labelRow,
            LabelledSlots(m_rows.size(), LabelStep(plot.slotWidth(), m_labelWidth))};
}

QSizeF MyChart::labelSize(qsizetype month) const
{
    const QFontMetricsF metrics(smallFont(kLabelPixelSize));
    const QStringList lines = labelLines(m_shortLabels[month]);
    return QSizeF(std::ceil(widestLine(lines, metrics)) + 1, lines.size() * metrics.lineSpacing());
}

QString MyChart::labelText(qsizetype month) const
{
    return labelLines(m_shortLabels[month]).join(u'\n');
}

QList<QRectF> MyChart::labelRects(const Layout &layout) const
{
    QList<QRectF> rects;
    for (const qsizetype month : layout.labelled)
        rects.append(SlotLabelRect(layout.plot, month, labelSize(month), layout.labelRow));
    return rects;
}

void MyChart::paintEvent(QPaintEvent *)
{
    const ChartInk ink;
    QPainter painter(this);
    painter.fillRect(rect(), ink.background);
    const Layout layout = this->layout();
    const SlotPlot &plot = layout.plot;

    PaintLegend(painter, layout.legend, legend(), smallFont(kLegendPixelSize), ink);

    PaintValueAxis(painter, plot, layout.valueAxis, kValueAxisTitle, smallFont(kLabelPixelSize),
                   ink);
    const QList<qreal> extension = projectionValues();
    for (qsizetype month = 0; month < m_rows.size(); ++month) {
        const qreal traffic = m_rows[month].traffic;
        PaintBar(painter, plot.bar(month, 0, traffic, kBarWidthShare), kTrafficColour,
                 kTrafficBorderColour);
        if (extension[month] > 0)
            PaintBar(painter, plot.bar(month, traffic, traffic + extension[month], kBarWidthShare),
                     projectionColour(), kTrafficBorderColour);
    }
    PaintLineThroughSlots(painter, plot, limitValues(), QPen(kLimitColour, kLimitPenWidth));

    QStringList texts;
    for (const qsizetype month : layout.labelled)
        texts.append(labelText(month));
    PaintSlotLabels(painter, labelRects(layout), texts, smallFont(kLabelPixelSize), ink);
}

// Qt asks for a tip when the pointer rests: no tracking of every move.
bool MyChart::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    showBarTip(help->pos(), help->globalPos());
    return true;
}

void MyChart::showBarTip(const QPoint &position, const QPoint &globalPosition)
{
    const qsizetype month = layout().plot.slotAt(position.x());
    const QRectF bar = month < 0 ? QRectF() : barRect(int(month));
    if (!bar.contains(position)) {
        QToolTip::hideText();
        return;
    }
    // As rich text made from plain text: a label with markup in it shows as written.
    QToolTip::showText(globalPosition, Qt::convertFromPlainText(barTip(int(month))), this,
                       bar.toAlignedRect());
}

QString MyChart::barTip(int index) const
{
    const Row &row = m_rows.at(index);
    const bool current = index == m_rows.size() - 1;
    return MonthBarTip(row.label, float(row.traffic), current ? m_projection : std::nullopt);
}

QRectF MyChart::barRect(int index) const
{
    const qreal traffic = m_rows.at(index).traffic;
    const qreal top = traffic + projectionValues().at(index);
    return layout().plot.bar(index, 0, top, kBarWidthShare);
}

int MyChart::rowCount() const
{
    return int(m_rows.size());
}

QStringList MyChart::rowLabels() const
{
    QStringList labels;
    for (const Row &row : m_rows)
        labels.append(row.label);
    return labels;
}

QList<qreal> MyChart::trafficValues() const
{
    QList<qreal> values;
    for (const Row &row : m_rows)
        values.append(row.traffic);
    return values;
}

// Only the current month's bar is extended.
QList<qreal> MyChart::projectionValues() const
{
    QList<qreal> extension(m_rows.size(), 0);
    if (m_projection)
        extension.last() = std::max<qreal>(0, *m_projection - m_rows.last().traffic);
    return extension;
}

QList<qreal> MyChart::limitValues() const
{
    QList<qreal> values;
    for (const Row &row : m_rows)
        values.append(row.limit);
    return values;
}

QStringList MyChart::monthLabels() const
{
    QStringList labels;
    for (const qsizetype month : layout().labelled)
        labels.append(m_shortLabels[month]);
    return labels;
}

QList<int> MyChart::labelledMonths() const
{
    QList<int> months;
    for (const qsizetype month : layout().labelled)
        months.append(int(month));
    return months;
}

QList<QRectF> MyChart::monthLabelRects() const
{
    return labelRects(layout());
}

QStringList MyChart::seriesNames() const
{
    return {kTrafficName, kLimitName};
}

// The legend names the extension only while there is one.
QList<LegendEntry> MyChart::legend() const
{
    QList<LegendEntry> entries{{kTrafficName, kTrafficColour, kTrafficBorderColour}};
    if (m_projection)
        entries.append({kProjectionName, projectionColour(), kTrafficBorderColour});
    entries.append({kLimitName, kLimitColour, QColor()});
    return entries;
}

QStringList MyChart::legendEntries() const
{
    QStringList texts;
    for (const LegendEntry &entry : legend())
        texts.append(entry.text);
    return texts;
}

qreal MyChart::axisMinimum() const
{
    return 0;
}

qreal MyChart::axisMaximum() const
{
    return valueScale().maximum;
}
