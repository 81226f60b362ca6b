/*
 * Reads threshold ranges in plugin syntax, tests values against them, converts percentage ends
 * into MB and writes ranges back as text. ParseThresholdRange matches a single pattern, reads the
 * captured ends as doubles and refuses any finite end beyond single precision, because text()
 * prints ends through float.
 */
#include "check/thresholdrange.h"

#include "check/checkreport.h"
#include "traffic/statisticspage.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Read as a start by ParseThresholdRange and written back by text() for a start of minus infinity.
const QString kMinusInfinity = QStringLiteral("~");

// Ends are compared and written in single precision: an end beyond its
// range would come out as "inf", which performance data cannot carry.
bool FitsSingle(double end)
{
    // 3.4e38 passes; 1e39 fails.
    return std::abs(end) <= double(std::numeric_limits<float>::max());
}

double EndInMegabytes(double percent, float limit)
{
    // Infinite ends stay infinite; only finite ones go through ShareOfLimit.
    if (std::isinf(percent))
        return percent;
    return ShareOfLimit(limit, percent);
}

} // namespace

bool ThresholdRange::alerts(double value) const
{
    // Both ends are inclusive: with 0..90, the value 90 gives no alert and 90.1 does. With inside
    // set, @10:20 alerts on 15.
    const bool within = value >= start && value <= end;
    return inside ? within : !within;
}

ThresholdRange ThresholdRange::inMegabytesOf(float limit) const
{
    return {EndInMegabytes(start, limit), EndInMegabytes(end, limit), inside};
}

QString ThresholdRange::text() const
{
    QString text = inside ? QStringLiteral("@") : QString();
    // A start of 0 is left out and so is an infinite end: 0..90 gives "90", 80..infinity gives
    // "80:".
    if (std::isinf(start))
        text += kMinusInfinity + u':';
    else if (start != 0)
        text += PerformanceNumber(float(start)) + u':';
    if (!std::isinf(end))
        text += PerformanceNumber(float(end));
    return text;
}

ParsedThresholdRange ParseThresholdRange(const QString &text)
{
    // The digits are ASCII on purpose: \d would take Arabic or Devanagari
    // digits, which toDouble does not read.
    static const QRegularExpression pattern(QStringLiteral(
        "^(@)?(?:(~|-?[0-9]+(?:\\.[0-9]+)?)?(:))?(-?[0-9]+(?:\\.[0-9]+)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // Group 2 is captured only together with the colon of group 3, so "90" fills only group 4 and
    // the start stays 0. ":" and "@" match the pattern with neither end captured and are refused.
    const bool hasStart = match.hasCaptured(2);
    const bool hasEnd = match.hasCaptured(4);
    if (!match.hasMatch() || (!hasStart && !hasEnd)) {
        return {std::nullopt,
                QStringLiteral("braucht einen Bereich [@][Anfang:][Ende] in Prozent des Limits, "
                               "etwa 90, 80:, ~:90, 10:20 oder @10:20")};
    }
    ThresholdRange range;
    range.inside = match.hasCaptured(1);
    bool startRead = true;
    bool endRead = true;
    if (hasStart) {
        range.start = match.capturedView(2) == kMinusInfinity
            ? -ThresholdRange::kInfinity
            : match.captured(2).toDouble(&startRead);
    }
    if (hasEnd)
        range.end = match.captured(4).toDouble(&endRead);
    // "~" and a missing end are the infinities meant.
    const bool startFits = std::isinf(range.start) || FitsSingle(range.start);
    const bool endFits = !hasEnd || FitsSingle(range.end);
    if (!startRead || !endRead || !startFits || !endFits)
        return {std::nullopt, QStringLiteral("hat eine Grenze außerhalb der Zahlen")};
    // "20:10" is refused here. A "~" start is never above any end.
    if (range.start > range.end)
        return {std::nullopt, QStringLiteral("hat einen Anfang über dem Ende")};
    return {range, {}};
}
