#include "desktop/trayicon.h"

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

TrayIcon::TrayIcon(std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent)
    , m_trayAvailable(trayAvailable ? std::move(trayAvailable)
                                    : [] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
}

TrayIcon::~TrayIcon() = default;

// Shown even when no notification area exists yet: Qt docks a visible icon
// as soon as one appears (a panel started after the program at login).
void TrayIcon::TrayAdd(int iconNumber, const QIcon &icon, const QString &tip)
{
    if (m_icons.count(iconNumber) != 0)
        return;
    auto trayIcon = std::make_unique<QSystemTrayIcon>(icon);
    trayIcon->setToolTip(TrayTip(tip));
    connect(trayIcon.get(), &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    trayIcon->show();
    m_icons.emplace(iconNumber, std::move(trayIcon));
}

void TrayIcon::TrayRemove(int iconNumber)
{
    const auto found = m_icons.find(iconNumber);
    if (found == m_icons.end())
        return;
    found->second->hide();
    m_icons.erase(found);
}

void TrayIcon::showState(int iconNumber, const QIcon &icon, TrafficLevel level,
                         const QString &tip)
{
    QSystemTrayIcon *trayIcon = this->icon(iconNumber);
    if (!trayIcon)
        return;
    trayIcon->setIcon(StateIcon(icon, level));
    trayIcon->setToolTip(tip);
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
    if (!m_trayAvailable())
        return false;
    for (const auto &[number, trayIcon] : m_icons) {
        if (trayIcon->isVisible())
            return true;
    }
    return false;
}

void TrayIcon::hideOrMinimize(QWidget &window) const
{
    if (trayVisible())
        window.hide();
    else
        window.showMinimized();
}

QSystemTrayIcon *TrayIcon::icon(int iconNumber) const
{
    const auto found = m_icons.find(iconNumber);
    return found == m_icons.end() ? nullptr : found->second.get();
}

// Trigger and Context are the presses of the left and the right button; the
// double-click that may follow a press brings nothing more.
void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
        emit pressed();
}
