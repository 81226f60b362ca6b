/*
 * Builds a statistics page by appending month rows under a fixed head until the page plus its tail
 * reaches the target size, then adding the tail. Each row gets a month label counting back from
 * Dez 2024, a traffic figure and a hit count drawn from one fixed-seed generator, and one of three
 * markup styles. Since every call starts the generator afresh, a given size yields the same page.
 */
#include "generatedpage.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QStringList kMonths = {u"Jan"_s, u"Feb"_s, u"Mär"_s, u"Apr"_s, u"Mai"_s, u"Jun"_s,
                             u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Okt"_s, u"Nov"_s, u"Dez"_s};

// A small fixed generator, so that runs compare the very same text.
class Lcg {
public:
    quint32 next(quint32 bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // Shifting by 8 drops the low bits, whose period is shortest in this kind of generator;
        // the result lies in 0 to bound - 1.
        return (m_state >> 8) % bound;
    }

private:
    quint32 m_state = 20240917u;
};

// 1234567 -> "1.234.567"
QString GermanGrouped(quint32 value)
{
    QString digits = QString::number(value);
    // Inserting from the right keeps the earlier positions valid: "1234567" gets a dot at 4, then
    // at 1; three digits or fewer get none.
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, u'.');
    return digits;
}

// Megabytes with two decimals: "1.020,55".
QString GermanMegabytes(quint32 hundredths)
{
    // Padding keeps two decimals: 7 hundredths gives "0,07", 102055 gives "1.020,55".
    return GermanGrouped(hundredths / 100) + u','
        + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// The markup varies from row to row as pages written by hand or by
// different tools do.
QString MonthRow(qsizetype index, Lcg &random)
{
    // Index 0 is "Dez 2024" and index 12 is "Dez 2023"; years wrap after 40, back to 2024.
    const QString label = kMonths[11 - index % 12] + u' ' + QString::number(2024 - (index / 12) % 40);
    const QString traffic = GermanMegabytes(random.next(250000000));
    const QString hits = GermanGrouped(random.next(900000) + 100);
    switch (index % 3) {
    case 0:
        return u"  <TR BGCOLOR=\"#F0F0F0\">\r\n    <TD ALIGN=\"left\">"_s + label
            + u"</TD><TD ALIGN=\"right\">"_s + traffic + u"</TD><TD ALIGN=\"right\">"_s + hits
            + u"</TD>\r\n  </TR>\r\n"_s;
    case 1:
        return u"  <tr>\r\n    <td align=left>"_s + label + u"</td><td align=right><b>"_s
            + traffic + u"</b></td><td align=right>"_s + hits + u"</td>\r\n  </tr>\r\n"_s;
    default:
        return u"  <Tr Class=\"Odd\"><Td>"_s + label + u"</Td><Td Class=\"Num\">"_s + traffic
            + u"</Td><Td Class=\"Num\">"_s + hits + u"</Td></Tr>\r\n"_s;
    }
}

} // namespace

QString GeneratedStatisticsPage(qsizetype targetChars)
{
    const QString head = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
                         "<HTML><HEAD><TITLE>Web-Statistik</TITLE>\r\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\r\n"
                         "<STYLE>TD.Num { text-align: right } TR.Odd { background: #FAFAFA }</STYLE>\r\n"
                         "</HEAD><BODY BGCOLOR=\"#FFFFFF\">\r\n"
                         "<H1>Traffic-Auswertung</H1>\r\n"
                         "<P>Ihre Website im &Uuml;berblick. Alle Angaben in MB.</P>\r\n"
                         "<TABLE BORDER=\"1\" CELLPADDING=\"2\" CELLSPACING=\"0\">\r\n"
                         "  <TR><TH COLSPAN=\"3\">Traffic-Auswertung der letzten Monate</TH></TR>\r\n"
                         "  <TR><TH>Monat</TH><TH>Traffic in MB</TH><TH>Zugriffe</TH></TR>\r\n"_s;
    const QString tail = u"</TABLE>\r\n<P>Stand: 17.09.2024, 04:12 Uhr</P>\r\n"
                         "<TABLE><TR><TD>Impressum</TD></TR></TABLE>\r\n</BODY></HTML>\r\n"_s;
    QString page = head;
    page.reserve(targetChars + 256);
    Lcg random;
    // Rows stop once head, rows and tail reach the target, so the page overshoots by less than one
    // row; a target below head plus tail gets no rows.
    for (qsizetype index = 0; page.size() + tail.size() < targetChars; ++index)
        page += MonthRow(index, random);
    page += tail;
    return page;
}
