#include "mainwindow/mychart.h"

#include "traffic/outlooktexts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QHash>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSet>
#include <QStackedBarSeries>
#include <QTextDocument>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

namespace {

const QString kTrafficName = QStringLiteral("Traffic");
const QString kProjectionName = QStringLiteral("Hochrechnung");
const QString kLimitName = QStringLiteral("Limit");
const QColor kTrafficColour(0x2f, 0x6f, 0xb8);
const QColor kTrafficBorderColour(0x1d, 0x48, 0x7a);
// The projection is the same bar, only not there yet: the traffic's hue,
// mostly see-through.
constexpr int kProjectionAlpha = 80;
constexpr int kLabelPixelSize = 9;
const QMargins kChartMargins(2, 0, 4, 0);
// Room a label under a bar needs besides its text: Qt Charts keeps 4 pixels
// on either side and cuts a label that does not fit.
constexpr qreal kLabelGap = 10;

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

// The axis draws its labels as rich text: each line is escaped so that it
// shows exactly as written.
QString categoryText(const QString &label)
{
    QStringList lines = labelLines(label);
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// Category axes drop repeated names, but two months may carry the same
// label (or none). Invisible zero-width spaces keep every category apart.
// Each text remembers how many spaces its last repeat got, so repeats cost
// no search through the earlier ones; the set still catches a label that
// already ends in such spaces.
QStringList distinctCategories(const QStringList &texts)
{
    QStringList categories;
    categories.reserve(texts.size());
    QSet<QString> taken;
    taken.reserve(texts.size());
    QHash<QString, qsizetype> repeats;
    for (const QString &text : texts) {
        QString category = text;
        if (taken.contains(category)) {
            qsizetype &spaces = repeats[text];
            do {
                ++spaces;
                category = text + QString(spaces, QChar(0x200B));
            } while (taken.contains(category));
        }
        taken.insert(category);
        categories.append(category);
    }
    return categories;
}

// The width of the widest line of the short labels.
qreal widestLabelLine(const QStringList &shortLabels, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &label : shortLabels) {
        for (const QString &line : labelLines(label))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// Every how many months a label fits, counted back from the newest: Qt
// gives each label of the axis the chart's width shared among all labels
// and one more, and cuts what is wider.
qsizetype labelStep(qsizetype months, qreal chartWidth, qreal labelWidth)
{
    if (months == 0)
        return 1;
    const qsizetype fitting = std::max<qsizetype>(1, qsizetype(chartWidth / labelWidth) - 1);
    return (months + fitting - 1) / fitting;
}

} // namespace

MyChart::MyChart(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    buildChart();
    setRows(sampleRows());
}

void MyChart::buildChart()
{
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(kChartMargins);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(smallFont(10));

    m_trafficSet = new QBarSet(kTrafficName);
    m_trafficSet->setColor(kTrafficColour);
    m_trafficSet->setBorderColor(kTrafficBorderColour);
    m_projectionSet = new QBarSet(kProjectionName);
    QColor projectionColour = kTrafficColour;
    projectionColour.setAlpha(kProjectionAlpha);
    m_projectionSet->setColor(projectionColour);
    m_projectionSet->setBorderColor(kTrafficBorderColour);
    m_trafficSeries = new QStackedBarSeries;
    m_trafficSeries->setName(kTrafficName);
    m_trafficSeries->setBarWidth(0.7);
    m_trafficSeries->append(m_trafficSet);
    m_trafficSeries->append(m_projectionSet);
    for (QBarSet *set : {m_trafficSet, m_projectionSet})
        connect(set, &QBarSet::hovered, this, &MyChart::showBarTip);

    m_limitSeries = new QLineSeries;
    m_limitSeries->setName(kLimitName);
    m_limitSeries->setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));

    chart->addSeries(m_trafficSeries);
    chart->addSeries(m_limitSeries);

    // The bars stand on a category axis, one category per month; it stays
    // hidden, since it would give each label only one bar's width. The
    // labels stand on an axis of the same range that places them freely.
    m_monthAxis = new QBarCategoryAxis;
    m_monthAxis->setVisible(false);
    m_labelAxis = new QCategoryAxis;
    m_labelAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_labelAxis->setLabelsFont(smallFont(kLabelPixelSize));
    m_labelAxis->setGridLineVisible(false);
    m_valueAxis = new QValueAxis;
    m_valueAxis->setLabelsFont(smallFont(kLabelPixelSize));
    m_valueAxis->setTitleText(QStringLiteral("MB"));
    m_valueAxis->setTitleFont(smallFont(kLabelPixelSize));
    m_valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_valueAxis->setTickCount(5);
    chart->addAxis(m_monthAxis, Qt::AlignBottom);
    chart->addAxis(m_labelAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_trafficSeries->attachAxis(m_monthAxis);
    m_limitSeries->attachAxis(m_labelAxis);
    for (QAbstractSeries *series : chart->series())
        series->attachAxis(m_valueAxis);
    // QChartView starts with a chart of its own and only lets go of it when
    // given another; nothing else would ever delete it.
    QChart *const initial = this->chart();
    setChart(chart);
    delete initial;
}

void MyChart::setRows(const QList<Row> &rows, std::optional<qreal> projection)
{
    m_rows = rows.mid(std::max<qsizetype>(0, rows.size() - kMaxChartedMonths));
    m_projection = m_rows.isEmpty() ? std::nullopt : projection;
    QList<qreal> traffic;
    traffic.reserve(m_rows.size());
    QStringList labels;
    labels.reserve(m_rows.size());
    m_shortLabels.clear();
    m_shortLabels.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows)) {
        traffic.append(row.traffic);
        labels.append(row.label);
        m_shortLabels.append(ShortMonthLabel(row.label));
    }
    m_labelWidth = widestLabelLine(m_shortLabels, m_labelAxis->labelsFont()) + kLabelGap;
    m_trafficSet->remove(0, m_trafficSet->count());
    m_trafficSet->append(traffic);
    m_monthAxis->setCategories(distinctCategories(labels));
    updateProjection();
    updateLimitLine();
    updateValueAxis();
    m_labelStep = 0;
    updateMonthLabels();
}

// Only the current month's bar is extended; the legend names the extension
// only while there is one.
void MyChart::updateProjection()
{
    QList<qreal> extension(m_rows.size(), 0);
    if (m_projection)
        extension.last() = std::max<qreal>(0, *m_projection - m_rows.last().traffic);
    m_projectionSet->remove(0, m_projectionSet->count());
    m_projectionSet->append(extension);
    const QList<QLegendMarker *> markers = chart()->legend()->markers(m_trafficSeries);
    for (QLegendMarker *marker : markers) {
        if (marker->label() == kProjectionName)
            marker->setVisible(m_projection.has_value());
    }
}

// The line is stretched to both edges of the plot (categories sit at
// 0 .. n-1, the axis spans -0.5 .. n-0.5), so even a single month shows a
// line and not a lone point. A limit that changes between rows bends the
// line at each row.
void MyChart::updateLimitLine()
{
    QList<QPointF> points;
    if (!m_rows.isEmpty()) {
        points.append(QPointF(-0.5, m_rows.first().limit));
        for (qsizetype i = 1; i < m_rows.size(); ++i) {
            if (m_rows[i].limit != m_rows[i - 1].limit) {
                points.append(QPointF(qreal(i - 1), m_rows[i - 1].limit));
                points.append(QPointF(qreal(i), m_rows[i].limit));
            }
        }
        points.append(QPointF(m_rows.size() - 0.5, m_rows.last().limit));
    }
    m_limitSeries->replace(points);
}

// Bars, projection and limit stay inside the plot, with some room above the top.
void MyChart::updateValueAxis()
{
    qreal top = m_projection.value_or(0);
    for (const Row &row : std::as_const(m_rows))
        top = std::max({top, row.traffic, row.limit});
    m_valueAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    m_valueAxis->applyNiceNumbers();
}

// The newest month always has its label; older ones as often as the
// chart's width lets every label stand whole.
void MyChart::updateMonthLabels()
{
    const qsizetype months = m_rows.size();
    const qsizetype step = labelStep(
        months, width() - kChartMargins.left() - kChartMargins.right(), m_labelWidth);
    if (step == m_labelStep)
        return;
    m_labelStep = step;
    QList<qsizetype> labelled;
    QStringList texts;
    for (qsizetype month = months == 0 ? 0 : (months - 1) % step; month < months; month += step) {
        labelled.append(month);
        texts.append(categoryText(m_shortLabels[month]));
    }
    for (const QString &label : m_labelAxis->categoriesLabels())
        m_labelAxis->remove(label);
    m_labelAxis->setStartValue(-0.5);
    const QStringList categories = distinctCategories(texts);
    for (qsizetype i = 0; i < labelled.size(); ++i)
        m_labelAxis->append(categories[i], qreal(labelled[i]));
    m_labelAxis->setRange(-0.5, std::max<qsizetype>(1, months) - 0.5);
}

void MyChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    updateMonthLabels();
}

void MyChart::showBarTip(bool hovered, int index)
{
    // As rich text made from plain text: a label with markup in it shows as written.
    if (hovered)
        QToolTip::showText(QCursor::pos(), Qt::convertFromPlainText(barTip(index)), this);
    else
        QToolTip::hideText();
}

QString MyChart::barTip(int index) const
{
    const Row &row = m_rows.at(index);
    const bool current = index == m_rows.size() - 1;
    return MonthBarTip(row.label, float(row.traffic), current ? m_projection : std::nullopt);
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

QStringList MyChart::axisCategories() const
{
    return m_monthAxis->categories();
}

QList<qreal> MyChart::trafficValues() const
{
    QList<qreal> values;
    for (int i = 0; i < m_trafficSet->count(); ++i)
        values.append(m_trafficSet->at(i));
    return values;
}

QStringList MyChart::monthLabels() const
{
    return m_labelAxis->categoriesLabels();
}

QList<int> MyChart::labelledMonths() const
{
    QList<int> months;
    for (const QString &label : m_labelAxis->categoriesLabels())
        months.append(int(m_labelAxis->endValue(label)));
    return months;
}

QList<qreal> MyChart::projectionValues() const
{
    QList<qreal> values;
    for (int i = 0; i < m_projectionSet->count(); ++i)
        values.append(m_projectionSet->at(i));
    return values;
}

QList<qreal> MyChart::limitValues() const
{
    QList<qreal> values;
    for (const Row &row : m_rows)
        values.append(row.limit);
    return values;
}

QStringList MyChart::seriesNames() const
{
    QStringList names;
    for (const QAbstractSeries *series : chart()->series())
        names.append(series->name());
    return names;
}

QStringList MyChart::legendEntries() const
{
    QStringList entries;
    for (const QLegendMarker *marker : chart()->legend()->markers()) {
        if (marker->isVisible())
            entries.append(marker->label());
    }
    return entries;
}

qreal MyChart::axisMinimum() const
{
    return m_valueAxis->min();
}

qreal MyChart::axisMaximum() const
{
    return m_valueAxis->max();
}
