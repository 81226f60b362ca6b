#pragma once

#include "check/thresholdrange.h"
#include "traffic/monthoutlook.h"
#include "traffic/statisticsresult.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The outcome of a headless check in the convention of monitoring plugins;
// the values are the exit codes.
enum class TrafficStatus { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// The status of an evaluation: the ranges are applied to the current month
// or, with --on-projection, to the month-end projection when there is one
// (with --on-projection=recent the one at the recent pace, else the
// straight-line one).
// CRITICAL when the checked figure is alerted
// by the critical range, else WARNING when by the warning range, else OK;
// UNKNOWN when the page could not be evaluated. The ranges are turned into
// MB of the limit (ThresholdRange::inMegabytesOf), so the defaults decide
// as the window decides on its limit warning, to the last bit: WARNING
// above LimitWarningThreshold (the warning box would be due), CRITICAL
// above the limit itself. A limit of 0 (an empty field) makes every finite
// end 0 MB: any traffic above 0 lies above them all (CRITICAL by default),
// none lies on them.
TrafficStatus StatusOf(const StatisticsResult &result, const MonthOutlook &outlook = {},
                       const CheckLevels &levels = {});

// "OK", "WARNING", "CRITICAL" or "UNKNOWN".
QString StatusName(TrafficStatus status);

// The current month in whole percent of the limit, rounded down so that
// the figure never claims more than has been used; none when the limit is
// not above 0.
std::optional<double> PercentOfLimit(const StatisticsResult &result);

// megabytes in percent of the limit, not rounded; none when the limit is
// not above 0.
std::optional<double> ExactPercentOfLimit(double megabytes, float limit);

// The value as seven significant digits give it (what single precision
// holds), so that reports do not show the binary noise of single
// precision: 0.1 and not 0.10000000149011612.
double SignificantValue(float value);

// A number for performance data and JSON: at most seven significant digits
// (what single precision holds), "." as decimal separator, never exponent
// notation ("900.5", "12345680").
QString PerformanceNumber(float value);

// The status line and the listing of a successful evaluation, for example
// "TRAFFIC WARNING - 912 MB von 1000 MB (91 %), Hochrechnung 1100 MB
// (110 %), Tagesbudget 4 MB | traffic=912MB;900;1000;0 'used'=91.2%;90;100
// projection=1100MB;;;0 'projected'=110%" and a line feed, then one line
// per month as the window's listing has it ("label traffic third", CR LF).
// The projections and the daily budget appear when the outlook has them;
// when there is not the projection the ranges were to be applied to, the
// line says so and what they were applied to instead. The ranges stand as warn and crit
// beside the figure they were applied to (in MB and in percent). The
// percentages appear when the limit is above 0. The human part writes the
// numbers as the window's messages do (the user's locale), the
// performance data in the C locale. UTF-8.
//
// The cells are page text and go to terminals and monitoring systems, so
// they pass through TerminalSafeText first.
QByteArray TextReport(const StatisticsResult &result, const MonthOutlook &outlook = {},
                      const CheckLevels &levels = {});

// Page text made harmless for a terminal and for monitoring plugin output:
// control characters (C0, DEL, C1), which could move the cursor, retitle
// the window or forge lines, become U+FFFD; "|", which Nagios and Icinga
// take as the start of performance data in any line, becomes U+00A6 "¦".
QString TerminalSafeText(QString text);

// One JSON object and a line feed: version (as --version prints it),
// status, months (label and value, oldest first), limit, current, percent,
// projection, projectionRecent, dailyBudget (each null when undefined).
QByteArray JsonReport(const StatisticsResult &result, const MonthOutlook &outlook = {},
                      const CheckLevels &levels = {});

// The report of a check that could not decide: "TRAFFIC UNKNOWN - reason",
// or as JSON {"version": ..., "status": "UNKNOWN", "reason": ...}.
QByteArray UnknownReport(const QString &reason, bool json);

// The same for a site that failed (no answer, time-out, a page that cannot
// be evaluated) under the status the administrator chose for that
// (--failure-state): "TRAFFIC CRITICAL - reason".
QByteArray FailureReport(TrafficStatus status, const QString &reason, bool json);

// The status named (OK, WARNING, CRITICAL, UNKNOWN, in any case); none for
// any other text.
std::optional<TrafficStatus> StatusNamed(const QString &name);
