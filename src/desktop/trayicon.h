#pragma once

#include "traffic/monthoutlook.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>

class QIcon;
class QWidget;
class TrayHost;

// The program's icons in the notification area. A single press of the left or
// the right button on an icon raises pressed() (the main window is brought back
// through it); a double-click adds nothing, and there is no context menu.
//
// An icon is made only once the desktop has a notification area: Qt decides
// on its first icon which kind of tray it uses, and keeps to it. Until then
// an added icon waits, and takes the latest state when it is made.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Longest tip the notification area shows.
    static constexpr int kTipLength = 63;

    // host must outlive this object.
    explicit TrayIcon(TrayHost &host, QObject *parent = nullptr);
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
    // Hides the window when the user can get it back from the tray. Else (no
    // notification area, or none yet) minimizes it, so it stays in reach (a
    // desktop that cannot minimize leaves it shown), and hides it into the
    // tray once one appears, unless the user brought it back meanwhile.
    void hideOrMinimize(QWidget &window);
    // The user brought the window back (from the tray or the taskbar): a
    // notification area appearing later leaves it where it is.
    void windowBroughtBack();

    // The icon with that number as made, or null (not added, or no
    // notification area yet).
    QSystemTrayIcon *icon(int iconNumber) const;

signals:
    void pressed();

private:
    struct Entry {
        QIcon icon;
        QString tip;
        std::unique_ptr<QSystemTrayIcon> made;
    };

    void make(Entry &entry);
    void onHostAppeared();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    TrayHost &m_host;
    std::map<int, Entry> m_entries;
    // The window minimized for want of a tray.
    QPointer<QWidget> m_waitingWindow;
};
