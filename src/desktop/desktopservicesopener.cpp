#include "desktop/desktopservicesopener.h"

#include <QDesktopServices>

void DesktopServicesOpener::open(const QUrl &target)
{
    // openUrl starts the handler detached and returns; its result only says
    // whether a handler was started, which nobody is told about.
    QDesktopServices::openUrl(target);
}
