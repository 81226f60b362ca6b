#include "mainwindow/mychart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QHash>
#include <QLineSeries>
#include <QSet>
#include <QValueAxis>

#include <algorithm>

namespace {

const QString kTrafficName = QStringLiteral("Traffic");
const QString kLimitName = QStringLiteral("Limit");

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

// The text under a bar. The axis draws its labels as rich text: the label
// is escaped so it shows exactly as it stood in the page, and its first
// blank becomes a line break, so "jan 2024" fits under a narrow bar.
QString categoryText(const QString &label)
{
    QString text = label.toHtmlEscaped();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0 && blank < text.size() - 1)
        text.replace(blank, 1, QStringLiteral("<br>"));
    return text;
}

// A category axis drops repeated names, but two months may carry the same
// label (or none). Invisible zero-width spaces keep every category apart.
// Each text remembers how many spaces its last repeat got, so repeats cost
// no search through the earlier ones; the set still catches a label that
// already ends in such spaces.
QStringList distinctCategories(const QList<MyChart::Row> &rows)
{
    QStringList categories;
    categories.reserve(rows.size());
    QSet<QString> taken;
    taken.reserve(rows.size());
    QHash<QString, qsizetype> repeats;
    for (const MyChart::Row &row : rows) {
        const QString text = categoryText(row.label);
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
    chart->setMargins(QMargins(2, 0, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(smallFont(10));

    m_trafficSet = new QBarSet(kTrafficName);
    m_trafficSet->setColor(QColor(0x2f, 0x6f, 0xb8));
    m_trafficSet->setBorderColor(QColor(0x1d, 0x48, 0x7a));
    m_trafficSeries = new QBarSeries;
    m_trafficSeries->setName(kTrafficName);
    m_trafficSeries->setBarWidth(0.7);
    m_trafficSeries->append(m_trafficSet);

    m_limitSeries = new QLineSeries;
    m_limitSeries->setName(kLimitName);
    m_limitSeries->setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));

    chart->addSeries(m_trafficSeries);
    chart->addSeries(m_limitSeries);

    m_monthAxis = new QBarCategoryAxis;
    m_monthAxis->setLabelsFont(smallFont(9));
    m_monthAxis->setGridLineVisible(false);
    m_valueAxis = new QValueAxis;
    m_valueAxis->setLabelsFont(smallFont(9));
    m_valueAxis->setTitleText(QStringLiteral("MB"));
    m_valueAxis->setTitleFont(smallFont(9));
    m_valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_valueAxis->setTickCount(5);
    chart->addAxis(m_monthAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(m_monthAxis);
        series->attachAxis(m_valueAxis);
    }
    // QChartView starts with a chart of its own and only lets go of it when
    // given another; nothing else would ever delete it.
    QChart *const initial = this->chart();
    setChart(chart);
    delete initial;
}

void MyChart::setRows(const QList<Row> &rows)
{
    m_rows = rows.mid(std::max<qsizetype>(0, rows.size() - kMaxChartedMonths));
    QList<qreal> traffic;
    traffic.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        traffic.append(row.traffic);
    m_trafficSet->remove(0, m_trafficSet->count());
    m_trafficSet->append(traffic);
    m_monthAxis->setCategories(distinctCategories(m_rows));
    updateLimitLine();
    updateValueAxis();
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

// Both bars and limit stay inside the plot, with some room above the top.
void MyChart::updateValueAxis()
{
    qreal top = 0;
    for (const Row &row : std::as_const(m_rows))
        top = std::max({top, row.traffic, row.limit});
    m_valueAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    m_valueAxis->applyNiceNumbers();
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

qreal MyChart::axisMinimum() const
{
    return m_valueAxis->min();
}

qreal MyChart::axisMaximum() const
{
    return m_valueAxis->max();
}
