#pragma once

#include "traffic/monthoutlook.h"
#include "traffic/statisticsresult.h"

#include <QString>
#include <optional>

// The texts the window and the tray show about the months and the outlook,
// in German, numbers in the format of the default locale.

// A month label short enough for a narrow bar: "Dez 26" ("Dez" without a
// year) when ReadMonthLabel understands it, otherwise the label's first
// kShortLabelLength characters.
inline constexpr qsizetype kShortLabelLength = 6;
QString ShortMonthLabel(const QString &label);

// The tip of a month's bar: the label as the page has it and the traffic;
// for the current month also its projection, when there is one.
QString MonthBarTip(const QString &label, float traffic, std::optional<double> projection);

// How the projection at the pace of the last days is introduced: "nach
// dem Tempo der letzten 7 Tage".
QString RecentPaceText(int days);

// What the tray icon shows of the checks so far.
struct TrayStatus {
    TrafficLevel level = TrafficLevel::Unknown;
    QString tip;
};

// After a successful check: used of the limit, the projection (and the one
// at the recent pace) and the daily budget, one line each as far as they
// are known.
TrayStatus TrayStatusOf(const StatisticsResult &result, const MonthOutlook &outlook);

// After a failed check: the level of the last successful check stays (the
// traffic did not go away), its tip says that the newest check failed;
// with no successful check yet the icon stays neutral.
TrayStatus FailedCheckStatus(const std::optional<TrayStatus> &lastChecked);
