#include "desktop/trayhost.h"

#include "desktop/statusnotifierhost.h"
#include "desktop/xembedtray_linux.h"

namespace {

// Either kind of notification area will do: Qt puts its icon on the D-Bus
// one when a host is there at the moment the icon is made, else on X11's.
class LinuxTrayHost : public TrayHost {
public:
    LinuxTrayHost()
        : m_statusNotifier(QDBusConnection::sessionBus())
        , m_xembed(XEmbedTray::OfApplication())
    {
        connect(&m_statusNotifier, &StatusNotifierHost::appeared, this, &TrayHost::appeared);
        if (m_xembed)
            connect(m_xembed.get(), &XEmbedTray::appeared, this, &TrayHost::appeared);
    }

    bool present() const override
    {
        return m_statusNotifier.present() || (m_xembed && m_xembed->present());
    }

private:
    StatusNotifierHost m_statusNotifier;
    std::unique_ptr<XEmbedTray> m_xembed;
};

} // namespace

std::unique_ptr<TrayHost> CreatePlatformTrayHost()
{
    return std::make_unique<LinuxTrayHost>();
}
