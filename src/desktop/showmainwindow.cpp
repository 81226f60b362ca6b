/*
 * Ends autostart mode, then clears only the minimized flag, keeping any maximized or full-screen
 * state, before showing, raising and activating the window.
 */
#include "desktop/showmainwindow.h"

#include <QWidget>

void ShowMainWindow(QWidget &form1, const std::function<void()> &endAutoStartMode)
{
    endAutoStartMode();
    form1.setWindowState(form1.windowState() & ~Qt::WindowMinimized);
    form1.show();
    form1.raise();
    form1.activateWindow();
}
