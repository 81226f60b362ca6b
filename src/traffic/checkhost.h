#pragma once

#include "traffic/statisticsresult.h"

#include <QString>

// What the check cycle needs from the window it runs in. The main window
// implements it with its widgets; the headless check with standard output.
class CheckHost {
public:
    virtual ~CheckHost() = default;

    // Text of input field PropTB(index): 0 domain, 1 limit, 2 login, 3 password.
    virtual QString fieldText(int index) const = 0;
    // Replaces the one text of the status bar (ShowStatus adds the blank).
    virtual void setStatusText(const QString &text) = 0;
    // Makes the chart visible and replaces all its rows by the result's months.
    virtual void showChart(const StatisticsResult &result) = 0;
    // Replaces the listing Text1.
    virtual void setListing(const QString &listing) = 0;
    // State of the option "Autosto&p".
    virtual bool autoUnloadChecked() const = 0;
    // Unloads the main window, which ends the program (Autostop).
    virtual void unloadMainWindow() = 0;
};
