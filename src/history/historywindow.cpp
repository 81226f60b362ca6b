/*
 * Shows one site's history in a top-level window: a framed curve of one month above framed bars of
 * all months, then a row with a status text, an export button and a close button. The constructor
 * builds the layout once. showHistory refills the title, both views, the export button and the
 * status from the data it is given. The export button only emits exportRequested and leaves the
 * export to whoever is connected.
 */
#include "history/historywindow.h"

#include "common/messageboxes.h"
#include "history/monthbarsview.h"
#include "history/monthcurveview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The content is reparented into the box by its layout; the box itself has no parent until a
// layout takes it.
QGroupBox *Framed(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

// m_monthBox stays null until the constructor body wraps m_curve in it. The parentless widgets are
// reparented when added to the layouts.
HistoryWindow::HistoryWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_title(new QLabel(this))
    , m_monthBox(nullptr)
    , m_curve(new MonthCurveView)
    , m_bars(new MonthBarsView)
    , m_status(new QLabel)
    , m_export(new QPushButton(QStringLiteral("Als &CSV exportieren ...")))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Verlauf - ") + kProgramTitle);
    m_title->setObjectName(QStringLiteral("HistoryTitle"));
    m_curve->setObjectName(QStringLiteral("MonthCurve"));
    m_bars->setObjectName(QStringLiteral("MonthBars"));
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    m_status->setWordWrap(true);
    m_export->setObjectName(QStringLiteral("ExportBtn"));
    auto *close = new QPushButton(QStringLiteral("&Schließen"));
    close->setObjectName(QStringLiteral("CloseBtn"));
    // The title stays empty here; showHistory sets it to the month shown.
    m_monthBox = Framed(QString(), m_curve);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    // Stretch 3 against 2 gives the month curve three fifths of the spare height.
    layout->addWidget(m_monthBox, 3);
    layout->addWidget(Framed(QStringLiteral("Alle Monate in MB"), m_bars), 2);
    layout->addLayout(buttons);

    // Whole, also on a screen where Qt would give a new window two thirds of it.
    resize(sizeHint());
    connect(m_export, &QPushButton::clicked, this, &HistoryWindow::exportRequested);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void HistoryWindow::showHistory(const QString &domain, const SiteHistory &history,
                                const MonthCurve &curve, const QString &message)
{
    m_title->setText(domain.isEmpty() ? QStringLiteral("Es ist noch keine Website eingetragen.")
                                      : QStringLiteral("Verlauf von %1").arg(domain));
    // The month name is always German, whatever the system locale: June 2026 gives "Juni 2026 in
    // MB".
    m_monthBox->setTitle(
        QStringLiteral("%1 in MB")
            .arg(QLocale(QLocale::German)
                     .toString(curve.month.firstDay(), QStringLiteral("MMMM yyyy"))));
    m_curve->setCurve(curve);
    m_bars->setMonths(history.months, curve.limit);
    // With no months there is nothing to export, so the button is disabled.
    m_export->setEnabled(!history.months.isEmpty());
    setStatusText(message);
}

void HistoryWindow::setStatusText(const QString &text)
{
    m_status->setText(text);
}

QString HistoryWindow::statusText() const
{
    return m_status->text();
}
