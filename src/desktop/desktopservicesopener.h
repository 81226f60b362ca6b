#pragma once

#include "desktop/shellopener.h"

// Opens targets through the desktop's default-application handler
// (xdg-open and its kin on Linux, the shell on Windows).
class DesktopServicesOpener : public ShellOpener {
public:
    void open(const QUrl &target) override;
};
