/*
 * Tests the evaluation helpers without any network. EvaluateStatisticsPage turns a page and a
 * limit field into months, a listing, a limit and the current traffic, and
 * ExceedsLimitWarningThreshold judges that result. LeadingNumber, ValQX and NumberText cover
 * number reading and writing, and SplitUnsplitHtmlString splits HTML into tag and text parts. Most
 * tests are data-driven. init and cleanup reset the default locale to C, because numberText
 * changes it for each row.
 */
#include "traffic/htmlsplit.h"
#include "traffic/numbers.h"
#include "traffic/statisticspage.h"

#include <QLocale>
#include <QTest>

#include <cfloat>
#include <cmath>

class TestEvaluation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void evaluate_data();
    void evaluate();
    void listingKeepsCellsAsTheyStand();
    void warningThreshold_data();
    void warningThreshold();

    void leadingNumber_data();
    void leadingNumber();
    void valQX_data();
    void valQX();
    void numberText_data();
    void numberText();

    void splitHtml_data();
    void splitHtml();
    void splitOtherModeLeavesListsAlone();
    void splitPumpsEvery32Parts();
    void splitSurvivesPumpChangingItsArguments();
};

namespace {

// One month row with three closed cells and a trailing line break.
QString Row(const QString &label, const QString &traffic, const QString &third)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n").arg(label, traffic, third);
}

// A statistics page as the hoster writes it: title and heading rows, then
// the month rows newest first.
QString Page(const QString &monthRows)
{
    // The title row and two heading rows come before the month rows, which are given newest first.
    return QStringLiteral("<HTML><BODY><H1>Traffic-Auswertung</H1>\n<TABLE BORDER=1>\n"
                          "<TR><TH COLSPAN=3>www.example.org</TH></TR>\n"
                          "<TR><TH>Monat</TH><TH>MB</TH><TH>Zugriffe</TH></TR>\n")
        + monthRows + QStringLiteral("</TABLE>\n</BODY></HTML>\n");
}

// March is the newest month. Its upper-case "MÄRZ" shows lower-casing of non-ASCII letters ("märz
// 2024").
const QString ThreeMonths = Row("MÄRZ 2024", "1.234,56", "300") + Row("Februar 2024", "12,5", "200")
    + Row("Januar 2024", "1.234", "100");

} // namespace

void TestEvaluation::init()
{
    // Each test starts from the C locale, whatever locale a previous numberText row set.
    QLocale::setDefault(QLocale::c());
}

void TestEvaluation::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestEvaluation::evaluate_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("limitField");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<float>("limit");

    // Months come out oldest first. Dots are dropped and the comma is the decimal separator:
    // "1.234" gives 1234 and "1.234,56" gives 1234.56.
    QTest::newRow("three months, oldest first, labels lower-cased")
        << Page(ThreeMonths) << "1000" << true
        << QStringList{"januar 2024", "februar 2024", "märz 2024"}
        << QList<float>{1234, 12.5f, 1234.56f} << 1000.f;
    // Markers are found in any letter case. Line breaks are removed before parsing, so "1.2\r\n34"
    // becomes "1.234", which gives 1234.
    QTest::newRow("markers in any case, line breaks removed")
        << "<table>\r\n<tr><th>TRAFFIC-AUSWERTUNG</th></tr>\r\n<tr><th>x</th></tr>\r\n"
           "<tr><td>Jan</td><td>1.2\r\n34</td><td>1</td></tr>\r\n</TaBlE>"
        << "5" << true << QStringList{"jan"} << QList<float>{1234} << 5.f;
    // "1.5" gives 15 because the dot is removed; "abc" gives 0; " 7 MB" gives 7 from its leading
    // number.
    QTest::newRow("dot read as thousands separator")
        << Page(Row("jan", "1.5", "") + Row("dez", "abc", "") + Row("nov", " 7 MB", "")) << "" << true
        << QStringList{"nov", "dez", "jan"} << QList<float>{7, 0, 15} << 0.f;
    // The newline is removed, but the two blanks before <td> stay in the label ("  jan").
    QTest::newRow("blanks between tags stay in the cells")
        << Page("<tr>\n  <td>Jan</td>\n  <td>5</td><td>x</td></tr>") << "" << true
        << QStringList{"  jan"} << QList<float>{5} << 0.f;
    // The month rows of a second table are ignored.
    QTest::newRow("only the first table counts")
        << Page(Row("jan", "1", "")) + "<table>" + Row("feb", "2", "") + Row("mar", "3", "")
               + "</table>"
        << "" << true << QStringList{"jan"} << QList<float>{1} << 0.f;
    QTest::newRow("a <th> cell in a month row ends a cell as <td> does")
        << Page("<tr><th>Jan</th><td>5</td><th>x</th></tr>") << "" << true << QStringList{"jan"}
        << QList<float>{5} << 0.f;
    QTest::newRow("two closed cells give an empty third")
        << Page("<tr><td>jan</td><td>7</td></tr>") << "" << true << QStringList{"jan"}
        << QList<float>{7} << 0.f;
    // Entities are only lower-cased, never decoded.
    QTest::newRow("entities stay as they stand")
        << Page(Row("M&Auml;rz", "1", "")) << "" << true << QStringList{"m&auml;rz"}
        << QList<float>{1} << 0.f;

    QTest::newRow("limit with blank") << Page(ThreeMonths) << "1 000" << true
                                      << QStringList{"januar 2024", "februar 2024", "märz 2024"}
                                      << QList<float>{1234, 12.5f, 1234.56f} << 1000.f;
    // The comma ends the limit, so "1,5" gives 1.
    QTest::newRow("limit with comma") << Page(Row("jan", "1", "")) << "1,5" << true
                                      << QStringList{"jan"} << QList<float>{1} << 1.f;
    // A limit beyond float range is clamped to FLT_MAX.
    QTest::newRow("limit beyond single precision")
        << Page(Row("jan", "1", "")) << "1e300" << true << QStringList{"jan"}
        << QList<float>{1} << FLT_MAX;

    const QStringList none;
    const QList<float> noValues;
    QTest::newRow("no <table") << Page(ThreeMonths).remove("<TABLE BORDER=1>") << "" << false
                               << none << noValues << 0.f;
    QTest::newRow("traffic-auswertung without </table")
        << Page(ThreeMonths).remove("</TABLE>") << "" << false << none << noValues << 0.f;
    QTest::newRow("no traffic-auswertung") << Page(ThreeMonths).remove("Traffic-Auswertung") << ""
                                           << false << none << noValues << 0.f;
    QTest::newRow("login page") << "<html><body>401 Authorization Required</body></html>" << ""
                                << false << none << noValues << 0.f;
    // A </table that comes before the first <table makes the page fail, even though a full table
    // follows.
    QTest::newRow("</table before <table")
        << "traffic-auswertung</table><table>" + Page(ThreeMonths) << "" << false << none
        << noValues << 0.f;
    QTest::newRow("no month row") << Page("") << "" << false << none << noValues << 0.f;
    QTest::newRow("month row without row end")
        << Page("<tr><td>jan</td><td>1</td><td>2</td>") << "" << false << none << noValues << 0.f;
    // The well-formed jan row does not save the page: a later row without three cells fails the
    // whole evaluation.
    QTest::newRow("month row with one tab")
        << Page(Row("jan", "1", "2") + "<tr><td>feb</td><td>1</tr>") << "" << false << none
        << noValues << 0.f;
    QTest::newRow("empty month row") << Page("<tr></tr>" + Row("jan", "1", "2")) << "" << false
                                     << none << noValues << 0.f;
}

void TestEvaluation::evaluate()
{
    QFETCH(QString, page);
    QFETCH(QString, limitField);
    QFETCH(bool, ok);
    QFETCH(QStringList, labels);
    QFETCH(QList<float>, values);
    QFETCH(float, limit);

    const StatisticsResult result = EvaluateStatisticsPage(page, limitField);

    QCOMPARE(result.ok, ok);
    // For a failed page only ok is checked; the other fields are not compared.
    if (!ok)
        return;
    QStringList gotLabels;
    QList<float> gotValues;
    for (const MonthRow &month : result.months) {
        gotLabels << month.label;
        gotValues << month.value;
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotValues, values);
    QCOMPARE(result.limit, limit);
    // The current traffic is the last value after reversal, which is the newest month.
    QCOMPARE(result.currentTraffic, values.last());
}

void TestEvaluation::listingKeepsCellsAsTheyStand()
{
    const StatisticsResult result = EvaluateStatisticsPage(Page(ThreeMonths), "1000");

    QVERIFY(result.ok);
    // Each line is label, traffic cell and third cell exactly as written, joined by blanks and
    // ended with CRLF, oldest first. Only the labels are lower-cased.
    QCOMPARE(result.listing, QString::fromUtf8("januar 2024 1.234 100\r\n"
                                               "februar 2024 12,5 200\r\n"
                                               "märz 2024 1.234,56 300\r\n"));
    QCOMPARE(result.months.last().trafficCell, QStringLiteral("1.234,56"));
    QCOMPARE(result.months.last().thirdCell, QStringLiteral("300"));
}

void TestEvaluation::warningThreshold_data()
{
    QTest::addColumn<QString>("limitField");
    QTest::addColumn<QString>("monthRows");
    QTest::addColumn<bool>("warn");

    // 900 of 1000 is exactly 90 % and does not warn; 900.5 does.
    QTest::newRow("at 90 %") << "1000" << Row("jan", "900", "") << false;
    QTest::newRow("above 90 %") << "1000" << Row("jan", "900,5", "") << true;
    // An empty limit evaluates to 0, so any traffic above 0 warns and exactly 0 does not.
    QTest::newRow("empty limit, some traffic") << "" << Row("jan", "0,001", "") << true;
    QTest::newRow("empty limit, no traffic") << "" << Row("jan", "0", "") << false;
    // feb is the current month because it comes first on the page; the older jan with 5000 is
    // ignored.
    QTest::newRow("only the current month counts")
        << "1000" << Row("feb", "100", "") + Row("jan", "5.000", "") << false;
    // The limit clamps to FLT_MAX, and 1e30 is far below 90 % of that.
    QTest::newRow("huge limit never warns") << "1e99" << Row("jan", "1e30", "") << false;
}

void TestEvaluation::warningThreshold()
{
    QFETCH(QString, limitField);
    QFETCH(QString, monthRows);
    QFETCH(bool, warn);

    const StatisticsResult result = EvaluateStatisticsPage(Page(monthRows), limitField);

    QVERIFY(result.ok);
    QCOMPARE(ExceedsLimitWarningThreshold(result), warn);
}

void TestEvaluation::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Leading blanks are skipped, and blanks, tabs and line feeds inside the number are too; a
    // carriage return, a comma or a second point ends it.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("integer") << "12" << 12.0;
    QTest::newRow("blank before, letters after") << " 12abc" << 12.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("plus sign") << "+5" << 5.0;
    QTest::newRow("sign apart") << "- 5" << -5.0;
    QTest::newRow("decimal point") << "1.5" << 1.5;
    QTest::newRow("comma stops") << "1,5" << 1.0;
    QTest::newRow("blank inside") << "1 000" << 1000.0;
    QTest::newRow("tab and line feed inside") << "\t1\n2" << 12.0;
    QTest::newRow("carriage return stops") << "1\r2" << 1.0;
    QTest::newRow("only fraction") << ".5" << 0.5;
    QTest::newRow("point without fraction") << "5." << 5.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // D or d works like E as the exponent letter. An exponent letter without digits is ignored,
    // and without a mantissa the result is 0.
    QTest::newRow("exponent D") << "1D2" << 100.0;
    QTest::newRow("negative exponent") << "1d-2" << 0.01;
    QTest::newRow("exponent with plus and blanks") << "2 E + 2" << 200.0;
    QTest::newRow("exponent letter without digits") << "7e" << 7.0;
    QTest::newRow("exponent without mantissa") << "e5" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("other digit forms stop") << QString::fromUtf8("١٢") << 0.0;
    // Overflow clamps to ±DBL_MAX, whether from the exponent or from 400 digits; underflow gives
    // 0.
    QTest::newRow("overflow") << "1e400" << DBL_MAX;
    QTest::newRow("negative overflow") << "-1e400" << -DBL_MAX;
    QTest::newRow("overflow by many digits") << QString(400, u'9') << DBL_MAX;
    QTest::newRow("endless exponent") << "1e99999999999999999999999" << DBL_MAX;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("zero with huge exponent") << "0e99999" << 0.0;
    // "0." followed by 500 zeros and a 1 is 1e-501; times 1e600 this gives 1e99, so the large
    // exponent must be balanced against the small fraction.
    QTest::newRow("small fraction, large exponent")
        << "0." + QString(500, u'0') + "1e600" << 1e99;
}

void TestEvaluation::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    const double value = LeadingNumber(text);

    QCOMPARE(value, expected);
    // A zero result must be positive zero; "-" or "-1e-400" must not give -0.
    QVERIFY(!std::signbit(value) || value != 0);
}

void TestEvaluation::valQX_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("expected");

    QTest::newRow("comma as decimal separator") << "12,5" << 12.5f;
    QTest::newRow("point as decimal separator") << "12.5" << 12.5f;
    // The comma after "1.234" ends the number, so no thousands separators are read: the result is
    // 1.234.
    QTest::newRow("no thousands separators") << "1.234,56" << 1.234f;
    QTest::newRow("text after number") << " 3,25 MB" << 3.25f;
    QTest::newRow("not a number") << "n/a" << 0.f;
    // Results beyond float range clamp to ±FLT_MAX, even when the text also overflows double.
    QTest::newRow("beyond single precision") << "1e39" << FLT_MAX;
    QTest::newRow("beyond single precision, negative") << "-1e39" << -FLT_MAX;
    QTest::newRow("beyond double") << "1e999" << FLT_MAX;
}

void TestEvaluation::valQX()
{
    QFETCH(QString, text);
    QFETCH(float, expected);

    QCOMPARE(ValQX(text), expected);
}

void TestEvaluation::numberText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The decimal separator follows the default locale and there is never grouping. From eight
    // digits on, output switches to exponent form with seven significant digits: 12345678 gives
    // "1,234568E+07" in German.
    QTest::newRow("de fraction") << german << 900.5f << "900,5";
    QTest::newRow("de integer") << german << 1000.f << "1000";
    QTest::newRow("de seven digits, no grouping") << german << 1234567.f << "1234567";
    QTest::newRow("de eight digits") << german << 12345678.f << "1,234568E+07";
    // 0.1f is printed as "0,1" and not with its float rounding digits; 0.00001 switches to
    // "1E-05", and negative zero prints as "0".
    QTest::newRow("de single precision noise hidden") << german << 0.1f << "0,1";
    QTest::newRow("de small") << german << 0.0001f << "0,0001";
    QTest::newRow("de very small") << german << 0.00001f << "1E-05";
    QTest::newRow("de negative") << german << -2.5f << "-2,5";
    QTest::newRow("de negative zero") << german << -0.f << "0";
    QTest::newRow("de largest") << german << FLT_MAX << "3,402823E+38";
    QTest::newRow("en fraction") << english << 900.5f << "900.5";
    QTest::newRow("en no grouping") << english << 1234.25f << "1234.25";
    QTest::newRow("en eight digits") << english << 12345678.f << "1.234568E+07";
}

void TestEvaluation::numberText()
{
    QFETCH(QLocale, locale);
    QFETCH(float, value);
    QFETCH(QString, expected);

    // Changes the process-wide default locale; cleanup and the next init set it back to C.
    QLocale::setDefault(locale);

    QCOMPARE(NumberText(value), expected);
}

void TestEvaluation::splitHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("texts");

    // Parts start at each '<'. Text before a part's first '>' becomes its tag (with '<' and '>'
    // around it), and text between the first and a second '>' becomes its text. A part without '>'
    // gives an empty tag and all of the part as text. For "a>b<i>c" the parts are ("<a>", "b") and
    // ("<i>", "c").
    QTest::newRow("empty text has no parts") << "" << QStringList{} << QStringList{};
    QTest::newRow("text only") << "abc" << QStringList{""} << QStringList{"abc"};
    QTest::newRow("tags and text") << "<b>x</b>y" << QStringList{"", "<b>", "</b>"}
                                   << QStringList{"", "x", "y"};
    QTest::newRow("lone < disappears") << "a<b" << QStringList{"", ""} << QStringList{"a", "b"};
    QTest::newRow("text before a stray > is lost") << "a>b<i>c" << QStringList{"<a>", "<i>"}
                                                   << QStringList{"b", "c"};
    QTest::newRow("text after a second > is lost") << "<b>x>y" << QStringList{"", "<b>"}
                                                   << QStringList{"", "x"};
    QTest::newRow("empty tag") << "<>" << QStringList{"", "<>"} << QStringList{"", ""};
    QTest::newRow("empty parts") << "<<" << QStringList{"", "", ""} << QStringList{"", "", ""};
}

void TestEvaluation::splitHtml()
{
    QFETCH(QString, html);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, texts);

    // The lists start non-empty to show that the call replaces their contents rather than
    // appending to them.
    QStringList gotTags{"old"};
    QStringList gotTexts{"old", "old"};
    SplitUnsplitHtmlString(html, gotTags, gotTexts, 0);

    QCOMPARE(gotTags, tags);
    QCOMPARE(gotTexts, texts);
}

void TestEvaluation::splitOtherModeLeavesListsAlone()
{
    QStringList tags{"t"};
    QStringList texts{"x"};
    // Any mode other than 0 leaves both lists untouched.
    SplitUnsplitHtmlString("<b>y</b>", tags, texts, 1);

    QCOMPARE(tags, QStringList{"t"});
    QCOMPARE(texts, QStringList{"x"});
}

void TestEvaluation::splitPumpsEvery32Parts()
{
    // 65 parts: indices 0, 32 and 64 are multiples of 32.
    const QString html = QString("<i>").repeated(64);
    // Sixty-four "<i>" give 65 parts, because the empty text before the first '<' is a part of its
    // own.
    int pumped = 0;
    QStringList tags;
    QStringList texts;
    SplitUnsplitHtmlString(html, tags, texts, 0, [&pumped] { ++pumped; });

    QCOMPARE(texts.size(), 65);
    QCOMPARE(pumped, 3);
}

void TestEvaluation::splitSurvivesPumpChangingItsArguments()
{
    // Window events handled while splitting may change what the caller holds.
    QString html = QString("<b>x</b>").repeated(100);
    QStringList tags;
    QStringList texts;
    // The pump clears the source string and both output lists each time it runs. The result must
    // still hold all 201 parts (two per "<b>x</b>" plus the leading empty part) and all 100 "x"
    // texts.
    SplitUnsplitHtmlString(html, tags, texts, 0, [&] {
        html.clear();
        tags.clear();
        texts.clear();
    });

    QCOMPARE(texts.size(), 201);
    QCOMPARE(texts.join(QString()), QString(100, u'x'));
}

QTEST_MAIN(TestEvaluation)
#include "tst_evaluation.moc"
