#pragma once

#include <QObject>

#include <memory>

// The desktop's notification area, as far as the program's icon can go
// there: on Linux a StatusNotifier host (KDE Plasma, waybar, GNOME with the
// AppIndicator extension) or, on X11, an XEmbed tray (tint2, xfce4-panel,
// trayer). At logon the panel often starts after the program, and a panel
// can end and start again while it runs.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a notification area is there now.
    virtual bool present() const = 0;

signals:
    // A notification area came that was not there before: the first one,
    // or one started again after its panel ended.
    void appeared();
};

// The notification area of the platform the program runs on. Needs the
// application object: on X11 it watches the display Qt is connected to.
std::unique_ptr<TrayHost> CreatePlatformTrayHost();
