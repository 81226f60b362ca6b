#include "traffic/statisticspage.h"

#include "traffic/htmlsplit.h"
#include "traffic/numbers.h"

#include <QStringList>

namespace {

// The page lower-cased, without line breaks, so markers match in any case
// and a row may span several lines.
QString NormalizedPage(const QString &text)
{
    QString page = text.toLower();
    page.removeIf([](QChar c) { return c == u'\n' || c == u'\r'; });
    return page;
}

// Marks row and cell ends with the characters the rows are later split at:
// "</tr>" becomes a carriage return, "</th>" and "</td>" a tab. One pass;
// the three end tags cannot overlap, and a replacement cannot form a new one.
QString MarkRowAndCellEnds(QStringView table)
{
    QString marked;
    marked.reserve(table.size());
    qsizetype copied = 0;
    for (qsizetype pos = table.indexOf(u"</t"); pos >= 0; pos = table.indexOf(u"</t", pos + 1)) {
        const QStringView endTag = table.sliced(pos).left(5);
        QChar replacement;
        if (endTag == u"</tr>")
            replacement = u'\r';
        else if (endTag == u"</th>" || endTag == u"</td>")
            replacement = u'\t';
        else
            continue;
        marked += table.sliced(copied, pos - copied);
        marked += replacement;
        copied = pos + endTag.size();
    }
    marked += table.sliced(copied);
    return marked;
}

// The table text without tags, as joining the text list of
// SplitUnsplitHtmlString gives it, without building the lists.
QString TextWithoutTags(QStringView html, const std::function<void()> &pump)
{
    QString text;
    text.reserve(html.size());
    ForEachHtmlPart(
        html, [&text](qsizetype, const HtmlPart &part) { text += part.text; }, pump);
    return text;
}

// Cell 2 in German number format: "." groups thousands, "," separates decimals.
float TrafficValue(QStringView trafficCell)
{
    QString number = trafficCell.toString();
    number.remove(u'.');
    number.replace(u',', u'.');
    return ValQX(number);
}

} // namespace

StatisticsResult EvaluateStatisticsPage(const QString &text, const QString &limitField,
                                        const std::function<void()> &pump)
{
    StatisticsResult failed;
    const QString page = NormalizedPage(text);
    const qsizetype tableStart = page.indexOf(u"<table");
    const qsizetype tableEnd = page.indexOf(u"</table");
    if (tableStart < 0 || tableEnd < tableStart || !page.contains(u"traffic-auswertung"))
        return failed;

    const QString marked =
        MarkRowAndCellEnds(QStringView(page).sliced(tableStart, tableEnd - tableStart));
    const QString tableText = TextWithoutTags(marked, pump);
    // Rows 0 and 1 are headings; what follows the last row end is no row.
    const QList<QStringView> rows = QStringView(tableText).split(u'\r');
    const qsizetype last = rows.size() - 1;
    const qsizetype monthCount = last - 2;
    if (monthCount < 1)
        return failed;

    StatisticsResult result;
    result.limit = ToSingle(LeadingNumber(limitField));
    result.months.reserve(monthCount);
    // The table lists the newest month first; the result starts with the oldest.
    for (qsizetype index = last - 1; index >= 2; --index) {
        const QList<QStringView> cells = rows[index].split(u'\t');
        if (cells.size() < 3)
            return failed;
        MonthRow month;
        month.label = cells[0].toString();
        month.trafficCell = cells[1].toString();
        month.thirdCell = cells[2].toString();
        month.value = TrafficValue(cells[1]);
        result.listing += month.label + u' ' + month.trafficCell + u' ' + month.thirdCell
                          + QLatin1String("\r\n");
        result.months.append(std::move(month));
    }
    result.currentTraffic = result.months.last().value;
    result.ok = true;
    return result;
}

float LimitWarningThreshold(float limit)
{
    return ToSingle(double(limit) * 0.9);
}

bool ExceedsLimitWarningThreshold(const StatisticsResult &result)
{
    return result.ok && result.currentTraffic > LimitWarningThreshold(result.limit);
}
