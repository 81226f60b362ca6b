#pragma once

#include <functional>

class QWidget;

// Brings the main window back (not modal), also when it had been minimized
// for want of a notification area. endAutoStartMode runs first: autostart
// mode belongs to the window's owner, which ends it there.
void ShowMainWindow(QWidget &form1, const std::function<void()> &endAutoStartMode);
