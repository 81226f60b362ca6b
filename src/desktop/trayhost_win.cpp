#include "desktop/trayhost.h"

namespace {

// The taskbar's notification area is always there; when Explorer makes the
// taskbar anew, Qt adds its icons to it again.
class WindowsTrayHost : public TrayHost {
public:
    bool present() const override { return true; }
};

} // namespace

std::unique_ptr<TrayHost> CreatePlatformTrayHost()
{
    return std::make_unique<WindowsTrayHost>();
}
