#pragma once

class QGuiApplication;

// A desktop that restores sessions would start the program a second time at
// the next login, beside the copy the autostart entry starts: tells the
// session manager never to restart it.
void KeepOutOfSessionRestore(QGuiApplication &app);
