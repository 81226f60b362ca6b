#pragma once

#include "traffic/statisticsresult.h"

#include <QString>

// The pure part of the page evaluation: turns the received text into month
// rows (or a failure) without touching any window. limitField is the text of
// the limit field, read by the leading-number rule. It runs in one go: pages
// are bounded by the transfer, and nothing may run in the middle of it.
// The text is taken by value: a caller that hands it over (std::move)
// spares the evaluation a copy of the page.
StatisticsResult EvaluateStatisticsPage(QString text, const QString &limitField);

// The share of the limit above which the limit warning is due, and the
// whole limit, in percent.
inline constexpr double kLimitWarningPercent = 90;
inline constexpr double kWholeLimitPercent = 100;

// percent % of the limit in MB, rounded to single precision. Every
// threshold taken from a percentage goes through here, so that the same
// percentage always draws the line at the same MB.
float ShareOfLimit(float limit, double percent);

// The traffic above which the limit warning is due: 90 % of the limit,
// rounded to single precision.
float LimitWarningThreshold(float limit);

// Whether a successful evaluation found the current month above that
// threshold (strictly greater).
bool ExceedsLimitWarningThreshold(const StatisticsResult &result);
