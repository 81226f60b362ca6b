#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

struct xcb_connection_t;

// The X11 notification area of the XEmbed system tray protocol: the owner of
// the selection _NET_SYSTEM_TRAY_S<screen>. A panel that takes it announces
// that with a MANAGER message to the root window, which Qt already listens
// to for its own tray icons.
class XEmbedTray : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The tray of the display the application shows on; null when it does
    // not run on X11.
    static std::unique_ptr<XEmbedTray> OfApplication();

    XEmbedTray(xcb_connection_t *connection, int screenNumber);
    ~XEmbedTray() override;

    // Whether a panel owns the selection now.
    bool present() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void appeared();

private:
    xcb_connection_t *m_connection;
    quint32 m_selection;
    quint32 m_manager;
};
