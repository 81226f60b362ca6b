#pragma once

#include "traffic/statisticsresult.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The outcome of a headless check in the convention of monitoring plugins;
// the values are the exit codes.
enum class TrafficStatus { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// The status of an evaluation, decided as the window decides on its limit
// warning: WARNING when the current month is above 90 % of the limit (the
// warning box would be due), CRITICAL when it is above the limit itself,
// OK otherwise; UNKNOWN when the page could not be evaluated. A limit of 0
// (an empty field) therefore makes any traffic above 0 CRITICAL.
TrafficStatus StatusOf(const StatisticsResult &result);

// "OK", "WARNING", "CRITICAL" or "UNKNOWN".
QString StatusName(TrafficStatus status);

// The current month in whole percent of the limit, rounded down so that
// the figure never claims more than has been used; none when the limit is
// not above 0.
std::optional<double> PercentOfLimit(const StatisticsResult &result);

// A number for performance data and JSON: at most seven significant digits
// (what single precision holds), "." as decimal separator, never exponent
// notation ("900.5", "12345680").
QString PerformanceNumber(float value);

// The status line and the listing of a successful evaluation, for example
// "TRAFFIC WARNING - 912 MB von 1000 MB (91 %) | traffic=912MB;900;1000;0"
// and a line feed, then one line per month as the window's listing has it
// ("label traffic third", CR LF). The human part writes the numbers as the
// window's messages do (the user's locale), the performance data in the
// C locale. UTF-8.
//
// The cells are page text and go to terminals and monitoring systems, so
// they pass through TerminalSafeText first.
QByteArray TextReport(const StatisticsResult &result);

// Page text made harmless for a terminal and for monitoring plugin output:
// control characters (C0, DEL, C1), which could move the cursor, retitle
// the window or forge lines, become U+FFFD; "|", which Nagios and Icinga
// take as the start of performance data in any line, becomes U+00A6 "¦".
QString TerminalSafeText(QString text);

// One JSON object and a line feed: status, months (label and value, oldest
// first), limit, current, percent (null when undefined).
QByteArray JsonReport(const StatisticsResult &result);

// The report of a check that could not decide: "TRAFFIC UNKNOWN - reason",
// or as JSON {"status": "UNKNOWN", "reason": ...}.
QByteArray UnknownReport(const QString &reason, bool json);
