#pragma once

#include "traffic/statisticsresult.h"

// An evaluated page with an older month ("oktober 2026", 10 MB) and the
// current month's row, labelled and filled as given.
inline StatisticsResult TwoMonths(const QString &currentLabel, float current, float limit)
{
    StatisticsResult result;
    result.ok = true;
    result.months = {MonthRow{QStringLiteral("oktober 2026"), {}, {}, 10},
                     MonthRow{currentLabel, {}, {}, current}};
    result.currentTraffic = current;
    result.limit = limit;
    return result;
}
