#include "desktop/trayicon.h"

#include <QIcon>
#include <QWidget>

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
