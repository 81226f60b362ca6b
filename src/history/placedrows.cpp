/*
 * Turns the page's month rows into at most kMaxStoredRows dated rows. It walks back from the
 * newest row, giving each row the calendar month it stands for and passing the month before that
 * on as the latest month the next, older row may name.
 */
#include "history/placedrows.h"

#include "history/historytypes.h"
#include "traffic/monthoutlook.h"

#include <algorithm>

namespace {

// The calendar month a row names, given the latest month it may stand for.
std::optional<YearMonth> NamedMonth(const QString &label, YearMonth latest)
{
    const std::optional<LabelMonth> named = ReadMonthLabel(label);
    if (!named)
        return std::nullopt;
    if (named->year)
        return YearMonth{*named->year, named->month};
    // A label without a year falls in the year of latest when its month is not after latest's,
    // else in the year before. With latest 2026-03, "Feb" gives 2026-02 and "Dez" gives 2025-12.
    return YearMonth{named->month <= latest.month ? latest.year : latest.year - 1, named->month};
}

} // namespace

QList<PlacedRow> PlaceRows(const QList<MonthRow> &months, QDate today)
{
    QList<PlacedRow> placed;
    // Only the newest count rows are placed, walked from the end of months.
    const qsizetype count = std::min(months.size(), kMaxStoredRows);
    placed.reserve(count);
    YearMonth latest = YearMonth::of(today);
    for (auto row = months.crbegin(); row != months.crbegin() + count; ++row) {
        const QString label = row->label.left(kMaxLabelLength);
        const std::optional<YearMonth> named = NamedMonth(label, latest);
        const YearMonth place = named.value_or(latest);
        placed.append({label, named ? std::optional<int>(named->key()) : std::nullopt, place.key(),
                       double(row->value)});
        // The next, older row may at most be the month before this row's place.
        latest = place.previous();
    }
    return placed;
}
