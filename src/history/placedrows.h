#pragma once

#include "traffic/statisticsresult.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// What one check stores of a page is bounded, whatever the page holds: its
// newest kMaxStoredRows month rows (ten years, as many as the chart shows),
// each label cut after kMaxLabelLength characters. So a page of 700,000
// rows or of labels of 10 kB writes at most some 30 kB.
inline constexpr qsizetype kMaxStoredRows = 120;
inline constexpr qsizetype kMaxLabelLength = 64;

// A month row of the page with the calendar month it stands for.
struct PlacedRow {
    QString label;            // as the page has it, cut at kMaxLabelLength
    std::optional<int> month; // yyyymm, when ReadMonthLabel names a month
    int place = 0;            // yyyymm it sorts at: its month, or else the one its row stands for
    double megabytes = 0;
};

// The newest rows of months (oldest first, as the evaluation gives them),
// newest first, each with its calendar month. A label without a year
// ("Dez") names the latest such month that is not after today, nor after
// the row above it; a row whose label names no month stands for the month
// before the row above it (the newest row for today's month).
QList<PlacedRow> PlaceRows(const QList<MonthRow> &months, QDate today);
