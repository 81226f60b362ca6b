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
