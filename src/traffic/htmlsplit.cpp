/*
 * Fills the tag and text lists from ForEachHtmlPart, building local lists and moving them over
 * only after the last part.
 */
#include "traffic/htmlsplit.h"

void SplitUnsplitHtmlString(const QString &html, QStringList &tags, QStringList &texts, int mode,
                            const std::function<void()> &pump)
{
    if (mode != 0)
        return;
    // Own copies: pump may run code that changes the caller's strings.
    const QString source = html;
    // Each "<" starts a new part, so "a<b>c" gives 2 parts; the count fixes the list sizes before
    // any part is visited.
    const qsizetype partCount = source.isEmpty() ? 0 : source.count(u'<') + 1;
    QStringList newTags(partCount);
    QStringList newTexts(partCount);
    ForEachHtmlPart(
        source,
        [&](qsizetype index, const HtmlPart &part) {
            if (part.hasTag)
                newTags[index] = QLatin1Char('<') + part.tag.toString() + QLatin1Char('>');
            newTexts[index] = part.text.toString();
        },
        pump);
    tags = std::move(newTags);
    texts = std::move(newTexts);
}
