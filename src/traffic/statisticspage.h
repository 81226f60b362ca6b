#pragma once

#include "traffic/statisticsresult.h"

#include <QString>
#include <functional>

// The pure part of the page evaluation: turns the received text into month
// rows (or a failure) without touching any window. limitField is the text of
// the limit field, read by the leading-number rule. pump, when set, is called
// while a long page is split so that the window stays responsive.
StatisticsResult EvaluateStatisticsPage(const QString &text, const QString &limitField,
                                        const std::function<void()> &pump = {});

// The traffic above which the limit warning is due: 90 % of the limit,
// rounded to single precision.
float LimitWarningThreshold(float limit);

// Whether a successful evaluation found the current month above that
// threshold (strictly greater).
bool ExceedsLimitWarningThreshold(const StatisticsResult &result);
