#include "traffic/statisticspage.h"

#include "traffic/htmlsplit.h"
#include "traffic/numbers.h"

#include <algorithm>

namespace {

// The page lower-cased, without line breaks, so markers match in any case
// and a row may span several lines. Converts the text it is handed over in
// place, so the evaluation holds a single page-sized string: on large pages
// every further copy costs fresh memory from the system on each check.
QString NormalizedPage(QString text)
{
    QString page = std::move(text).toLower();
    page.removeIf([](QChar c) { return c == u'\n' || c == u'\r'; });
    return page;
}

constexpr qsizetype EndTagLength = 5; // "</tr>", "</th>", "</td>"

// The mark for a row or cell end tag at the start of text, or a null
// character when none starts there.
QChar EndTagMark(QStringView text)
{
    const QStringView tag = text.left(EndTagLength);
    if (tag == u"</tr>")
        return u'\r';
    if (tag == u"</th>" || tag == u"</td>")
        return u'\t';
    return {};
}

// Marks row and cell ends with the characters the rows are later split at:
// "</tr>" becomes a carriage return, "</th>" and "</td>" a tab. One pass in
// place (a mark is shorter than its tag, so writing never overtakes
// reading); the three end tags cannot overlap, and a mark cannot form a new
// one. Returns the new length.
qsizetype MarkRowAndCellEnds(QChar *table, qsizetype size)
{
    const QStringView text(table, size);
    QChar *out = table;
    for (qsizetype pos = 0; pos < size; ++pos) {
        const QChar c = text[pos];
        const QChar mark = c == u'<' ? EndTagMark(text.sliced(pos)) : QChar();
        if (mark.isNull()) {
            *out++ = c;
        } else {
            *out++ = mark;
            pos += EndTagLength - 1;
        }
    }
    return out - table;
}

// Leaves the table text without tags, as joining the text list of
// SplitUnsplitHtmlString gives it, at the start of html, without building
// the lists. Each text part lies at or behind what is written before it, so
// the parts move forward in place. Returns the length of the text.
qsizetype RemoveTags(QChar *html, qsizetype size)
{
    qsizetype written = 0;
    ForEachHtmlPart(QStringView(html, size), [html, &written](qsizetype, const HtmlPart &part) {
        std::copy(part.text.begin(), part.text.end(), html + written);
        written += part.text.size();
    });
    return written;
}

// The first three cells of a row split at tabs; false when the row has
// fewer than three.
bool FirstThreeCells(QStringView row, QStringView (&cells)[3])
{
    qsizetype cellStart = 0;
    for (int cell = 0; cell < 3; ++cell) {
        const qsizetype tab = row.indexOf(u'\t', cellStart);
        if (tab < 0 && cell < 2)
            return false;
        const qsizetype cellEnd = tab < 0 ? row.size() : tab;
        cells[cell] = row.sliced(cellStart, cellEnd - cellStart);
        cellStart = cellEnd + 1;
    }
    return true;
}

// Cell 2 in German number format: "." groups thousands, "," separates
// decimals. buffer is reused from row to row.
float TrafficValue(QStringView trafficCell, QString &buffer)
{
    buffer.resize(0);
    for (const QChar c : trafficCell) {
        if (c != u'.')
            buffer += c == u',' ? QChar(u'.') : c;
    }
    return ValQX(buffer);
}

} // namespace

StatisticsResult EvaluateStatisticsPage(QString text, const QString &limitField)
{
    StatisticsResult failed;
    QString page = NormalizedPage(std::move(text));
    const qsizetype tableStart = page.indexOf(u"<table");
    const qsizetype tableEnd = page.indexOf(u"</table");
    // A "</table" before the first "<table" leaves no table to read.
    if (tableStart < 0 || tableEnd < tableStart || !page.contains(u"traffic-auswertung"))
        return failed;

    QChar *table = page.data() + tableStart;
    const qsizetype markedSize = MarkRowAndCellEnds(table, tableEnd - tableStart);
    const QStringView tableText(table, RemoveTags(table, markedSize));
    // Rows 0 and 1 are headings; what follows the last row end is no row.
    const QList<QStringView> rows = tableText.split(u'\r');
    const qsizetype last = rows.size() - 1;
    const qsizetype monthCount = last - 2;
    if (monthCount < 1)
        return failed;

    StatisticsResult result;
    result.limit = ToSingle(LeadingNumber(limitField));
    result.months.reserve(monthCount);
    result.listing.reserve(tableText.size() + 2 * monthCount);
    QString numberBuffer;
    // The table lists the newest month first; the result starts with the oldest.
    for (qsizetype index = last - 1; index >= 2; --index) {
        QStringView cells[3];
        if (!FirstThreeCells(rows[index], cells))
            return failed;
        MonthRow month;
        month.label = cells[0].toString();
        month.trafficCell = cells[1].toString();
        month.thirdCell = cells[2].toString();
        month.value = TrafficValue(cells[1], numberBuffer);
        result.listing += month.label;
        result.listing += u' ';
        result.listing += month.trafficCell;
        result.listing += u' ';
        result.listing += month.thirdCell;
        result.listing += QLatin1String("\r\n");
        result.months.append(std::move(month));
    }
    result.currentTraffic = result.months.last().value;
    result.ok = true;
    return result;
}

float ShareOfLimit(float limit, double percent)
{
    // 90 / 100.0 is the double nearest to 0.9, so the warning threshold is
    // the very float it always was.
    return ToSingle(double(limit) * (percent / kWholeLimitPercent));
}

float LimitWarningThreshold(float limit)
{
    return ShareOfLimit(limit, kLimitWarningPercent);
}

bool ExceedsLimitWarningThreshold(const StatisticsResult &result)
{
    return result.ok && result.currentTraffic > LimitWarningThreshold(result.limit);
}
