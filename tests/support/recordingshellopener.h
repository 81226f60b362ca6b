#pragma once

#include "desktop/shellopener.h"

#include <QList>

// Shell-opener double: records every target instead of starting a program.
class RecordingShellOpener : public ShellOpener {
public:
    void open(const QUrl &target) override { opened.append(target); }

    QList<QUrl> opened;
};
