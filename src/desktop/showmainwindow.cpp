#include "desktop/showmainwindow.h"

#include "common/appstate.h"

#include <QWidget>

void ShowMainWindow(AppState &state, QWidget &form1)
{
    state.AutoStartMode = false;
    form1.setWindowState(form1.windowState() & ~Qt::WindowMinimized);
    form1.show();
    form1.raise();
    form1.activateWindow();
}
