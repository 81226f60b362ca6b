#pragma once

#include "traffic/monthoutlook.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>

class QIcon;
class QWidget;

// The program's icons in the notification area. A single press of the left or
// the right button on an icon raises pressed() (the main window is brought back
// through it); a double-click adds nothing, and there is no context menu.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Longest tip the notification area shows.
    static constexpr int kTipLength = 63;

    // trayAvailable tells whether the desktop has a notification area right
    // now; by default Qt is asked each time.
    explicit TrayIcon(std::function<bool()> trayAvailable = {}, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Adds the icon with the given number, once; the tip is cut to kTipLength
    // characters and stays until the first check's state replaces it.
    void TrayAdd(int iconNumber, const QIcon &icon, const QString &tip);
    void TrayRemove(int iconNumber);

    // Shows how the month stands on the icon with that number: icon (the
    // program's) with a mark in the level's colour, and the tip, whole: it
    // has a line for each figure, more than kTipLength characters.
    void showState(int iconNumber, const QIcon &icon, TrafficLevel level, const QString &tip);

    // The tip as the notification area shows it.
    static QString TrayTip(const QString &tip);
    // icon with the mark of level, drawn for each size a tray asks for;
    // Unknown leaves it as it is.
    static QIcon StateIcon(const QIcon &icon, TrafficLevel level);

    // True when one of the icons sits in a notification area the user can see.
    bool trayVisible() const;
    // Hides the window when the user can get it back from the tray; else
    // (no notification area, or none yet) minimizes it, so it stays in reach.
    void hideOrMinimize(QWidget &window) const;

    // The icon with that number, or null.
    QSystemTrayIcon *icon(int iconNumber) const;

signals:
    void pressed();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::function<bool()> m_trayAvailable;
    std::map<int, std::unique_ptr<QSystemTrayIcon>> m_icons;
};
