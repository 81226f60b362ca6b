#pragma once

#include "traffic/statisticsresult.h"

#include <QString>

// What one check needs, taken from the window's fields (or the headless
// check's options) when it starts: the texts exactly as they stand.
struct CheckRequest {
    QString domain;
    QString login;
    QString password;
    QString limitField; // read by the leading-number rule when the page is evaluated
};

// How a check ended: the evaluated page, or why there is none.
struct CheckResult {
    StatisticsResult statistics; // statistics.ok on success
    // A failed transfer or read: its code (an HTTP status or InetCtrl::Error)
    // and text, which never carry the password. 0 when the transfer went
    // through and only the page could not be evaluated.
    int errorCode = 0;
    QString errorText;
    // The traffic so far is above the warning threshold, for the first time
    // in this run: the limit warning is to be shown now.
    bool limitWarningDue = false;

    bool ok() const { return statistics.ok; }
};
