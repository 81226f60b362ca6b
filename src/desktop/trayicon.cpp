#include "desktop/trayicon.h"

#include "desktop/trayhost.h"

#include <QIcon>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// The sizes notification areas draw their icons in (16 and 22 to 24 on
// most panels, more with scaling); each is drawn, none scaled from another.
constexpr int kTrayIconSizes[] = {16, 22, 24, 32, 48, 64};
const QColor kWithinLimitColour(0x2e, 0x9d, 0x3a);
const QColor kNearLimitColour(0xf2, 0xa3, 0x00);
const QColor kOverLimitColour(0xd6, 0x1f, 0x1f);
// The mark: a disc over the lower right part of the icon, with a white rim
// that keeps it apart from the icon and from a dark panel.
constexpr qreal kMarkShare = 0.55;
constexpr qreal kRimShare = 1.0 / 16;

QColor LevelColour(TrafficLevel level)
{
    switch (level) {
    case TrafficLevel::WithinLimit:
        return kWithinLimitColour;
    case TrafficLevel::NearLimit:
        return kNearLimitColour;
    case TrafficLevel::OverLimit:
        return kOverLimitColour;
    case TrafficLevel::Unknown:
        break;
    }
    return {};
}

QPixmap MarkedPixmap(const QIcon &icon, int size, const QColor &colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    icon.paint(&painter, pixmap.rect());
    const qreal rim = std::max(1.0, size * kRimShare);
    const qreal diameter = size * kMarkShare;
    const QRectF mark(size - diameter + rim / 2, size - diameter + rim / 2, diameter - rim,
                      diameter - rim);
    painter.setPen(QPen(Qt::white, rim));
    painter.setBrush(colour);
    painter.drawEllipse(mark);
    return pixmap;
}

} // namespace

TrayIcon::TrayIcon(TrayHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    connect(&m_host, &TrayHost::appeared, this, &TrayIcon::onHostAppeared);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::TrayAdd(int iconNumber, const QIcon &icon, const QString &tip)
{
    if (m_entries.count(iconNumber) != 0)
        return;
    Entry &entry = m_entries[iconNumber];
    entry.icon = icon;
    entry.tip = TrayTip(tip);
    if (m_host.present())
        make(entry);
}

void TrayIcon::TrayRemove(int iconNumber)
{
    const auto found = m_entries.find(iconNumber);
    if (found == m_entries.end())
        return;
    if (found->second.made)
        found->second.made->hide();
    m_entries.erase(found);
}

void TrayIcon::showState(int iconNumber, const QIcon &icon, TrafficLevel level,
                         const QString &tip)
{
    const auto found = m_entries.find(iconNumber);
    if (found == m_entries.end())
        return;
    Entry &entry = found->second;
    entry.icon = StateIcon(icon, level);
    entry.tip = tip;
    if (entry.made) {
        entry.made->setIcon(entry.icon);
        entry.made->setToolTip(entry.tip);
    }
}

// Once made, Qt's icon finds its way back by itself when the panel starts
// again.
void TrayIcon::make(Entry &entry)
{
    entry.made = std::make_unique<QSystemTrayIcon>(entry.icon);
    entry.made->setToolTip(entry.tip);
    connect(entry.made.get(), &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    entry.made->show();
}

void TrayIcon::onHostAppeared()
{
    for (auto &[number, entry] : m_entries) {
        if (!entry.made)
            make(entry);
    }
    if (m_waitingWindow && trayVisible())
        m_waitingWindow->hide();
    m_waitingWindow.clear();
}

QIcon TrayIcon::StateIcon(const QIcon &icon, TrafficLevel level)
{
    if (level == TrafficLevel::Unknown)
        return icon;
    QIcon marked;
    for (int size : kTrayIconSizes)
        marked.addPixmap(MarkedPixmap(icon, size, LevelColour(level)));
    return marked;
}

QString TrayIcon::TrayTip(const QString &tip)
{
    return tip.left(kTipLength);
}

bool TrayIcon::trayVisible() const
{
    if (!m_host.present())
        return false;
    for (const auto &[number, entry] : m_entries) {
        if (entry.made && entry.made->isVisible())
            return true;
    }
    return false;
}

void TrayIcon::hideOrMinimize(QWidget &window)
{
    if (trayVisible()) {
        window.hide();
        m_waitingWindow.clear();
        return;
    }
    window.showMinimized();
    m_waitingWindow = &window;
}

void TrayIcon::windowBroughtBack()
{
    m_waitingWindow.clear();
}

QSystemTrayIcon *TrayIcon::icon(int iconNumber) const
{
    const auto found = m_entries.find(iconNumber);
    return found == m_entries.end() ? nullptr : found->second.made.get();
}

// Trigger and Context are the presses of the left and the right button; the
// double-click that may follow a press brings nothing more.
void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
        emit pressed();
}
