// The page evaluation on any text: it must end, and SplitUnsplitHtmlString
// and the one-pass reading of the parts must agree.

#include "traffic/htmlsplit.h"
#include "traffic/statisticspage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first line is the limit field, the rest the page.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QString limit = QString::fromUtf8(newline < 0 ? QByteArray() : bytes.left(newline));
    const QString page = QString::fromUtf8(newline < 0 ? bytes : bytes.mid(newline + 1));

    const StatisticsResult result = EvaluateStatisticsPage(page, limit);
    if (result.ok && (result.months.isEmpty()
                      || result.currentTraffic != result.months.constLast().value
                      || result.listing.count(QLatin1String("\r\n")) < result.months.size()))
        std::abort();

    QStringList tags;
    QStringList texts;
    SplitUnsplitHtmlString(page, tags, texts, 0);
    if (tags.size() != texts.size())
        std::abort();
    QString visited;
    qsizetype parts = 0;
    ForEachHtmlPart(page, [&](qsizetype, const HtmlPart &part) {
        visited += part.text;
        ++parts;
    });
    if (parts != texts.size() || visited != texts.join(QString()))
        std::abort();
    return 0;
}
