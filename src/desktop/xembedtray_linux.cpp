/*
 * Watches whether an X11 system tray panel is running. The constructor interns the screen's tray
 * selection atom and the MANAGER atom once and installs the object as a native event filter for
 * its whole lifetime. present() asks the X server for the selection's owner each time it is
 * called, and the filter emits appeared() when a panel announces that it took that selection.
 * OfApplication builds one on Qt's own xcb connection for the screen named by $DISPLAY.
 */
#include "desktop/xembedtray_linux.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The high bit of response_type marks an event sent by another client, as a panel's MANAGER
// message is, so it is masked off before the type is compared.
constexpr quint8 kSentEventFlag = 0x80;
// In a MANAGER message: the selection the panel took.
constexpr int kManagerSelectionField = 1;

xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, name.size(), name.constData()), nullptr);
    // A failed intern gives XCB_ATOM_NONE, which present() reads as no tray.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The screen of the display Qt opened, as $DISPLAY names it (":0.1"); 0
// when it names none.
int displayScreen()
{
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    // A $DISPLAY that cannot be parsed falls back to screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

} // namespace

std::unique_ptr<XEmbedTray> XEmbedTray::OfApplication()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    // Screen 1, for example, makes the selection _NET_SYSTEM_TRAY_S1.
    return std::make_unique<XEmbedTray>(x11->connection(), displayScreen());
}

XEmbedTray::XEmbedTray(xcb_connection_t *connection, int screenNumber)
    : m_connection(connection)
    , m_selection(internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber)))
    , m_manager(internAtom(connection, "MANAGER"))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XEmbedTray::~XEmbedTray()
{
    // The application may already be destroyed when this object is, so the filter is removed only
    // while it still exists.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XEmbedTray::present() const
{
    if (m_selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// Qt handles the message too (its own icons dock on it); the signal is
// queued, so nothing is made inside Qt's event dispatch.
bool XEmbedTray::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~kSentEventFlag) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *clientMessage = static_cast<const xcb_client_message_event_t *>(message);
    // Only format 32 fills data32. Slot 1 holds the selection taken, so a panel of another screen
    // is ignored.
    if (clientMessage->type == m_manager && clientMessage->format == 32
        && clientMessage->data.data32[kManagerSelectionField] == m_selection)
        QMetaObject::invokeMethod(this, &XEmbedTray::appeared, Qt::QueuedConnection);
    return false;
}
