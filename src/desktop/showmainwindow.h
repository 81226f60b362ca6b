#pragma once

class QWidget;
struct AppState;

// Ends autostart mode and brings the main window back (not modal), also when
// it had been minimized for want of a notification area.
void ShowMainWindow(AppState &state, QWidget &form1);
