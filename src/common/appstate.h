#pragma once

#include "settings/proxyentry.h"

#include <QString>
#include <QtGlobal>

// Program-wide state, one instance owned by the application and handed to
// whoever needs it. Everything here is touched on the UI thread only. Each
// member has one writer, named above it; everyone else only reads.
struct AppState {
    // The main window's controller:
    bool AutoStartMode = false;     // started with /AUTOSTART and settings complete
    bool AutoCheckStarted = false;  // an automatic check runs; no second one may start
    bool StatusTimerActive = false; // the status countdown after a request start runs
    qint32 StatusTicks = 0;         // ticks since the last request start
    bool FormReady = false;         // the start-up sequence has finished
    QString IniPath;                // full path of the settings INI file
    // The connection detection (InternetFunctionsPresent):
    qint32 InternetApiLevel = 0;    // 0, 4 or 5, see CheckInternetApi
    // The proxy settings (LoadProxySettings, EditProxySettings):
    ProxyEntry Proxy;               // `ProxyName` and `ProxyPort`
    // The check cycle:
    bool LimitWarningShown = false; // the limit warning was shown in this run
};
