/*
 * Tests the command-line check's reporting on hand-built results: ParseCheckArguments for
 * threshold ranges and option spellings, StatusOf and TextReport for the status and the first
 * report line, JsonReport and PrometheusText for the machine formats, and WritePrometheusFile for
 * the file on disk. Evaluated builds a StatisticsResult without any page, OutlookOf derives the
 * projection and daily budget from it and a given time, and the recent-pace figures are set on the
 * outlook by hand. Every Prometheus text must also pass PromtoolProblems with nothing reported.
 */
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/prometheusfile.h"
#include "check/thresholdrange.h"
#include "support/promtool.h"
#include "traffic/monthoutlook.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

// TrafficStatus has to be a registered metatype to serve as a QTest column and in QFETCH.
Q_DECLARE_METATYPE(TrafficStatus)

namespace {

// The reason every unreadable range gets, after the option name that ranges() puts in front of it.
const QString kSyntax = QStringLiteral("braucht einen Bereich [@][Anfang:][Ende] in Prozent des "
                                       "Limits, etwa 90, 80:, ~:90, 10:20 oder @10:20");
const QString kJune = QStringLiteral("juni 2025");
// 15 of June's 30 days have passed: the projection is twice the traffic.
const QDateTime kMidJune(QDate(2025, 6, 16), QTime(0, 0));
const QString kSite = QStringLiteral("example.com");
// A last-success time in seconds since the epoch, which the Prometheus text carries unchanged.
constexpr qint64 kEarlier = 1750000000;

// An evaluated page: one row per label, oldest first, each row holding its
// position (1, 2, ...) in MB, the newest row current.
StatisticsResult Evaluated(float current, float limit, const QStringList &labels = {kJune})
{
    StatisticsResult result;
    result.ok = true;
    result.limit = limit;
    // Rows before the newest keep their position as value, so "mai 2025" shows as 1 MB, 1000000
    // bytes, in the Prometheus tests. labels must not be empty, because the newest row is
    // overwritten below.
    for (qsizetype index = 0; index < labels.size(); ++index)
        result.months.append({labels[index], QString(), QString(), float(index + 1)});
    result.months.last().value = current;
    result.currentTraffic = current;
    return result;
}

ParsedCheckArguments Parsed(QStringList arguments)
{
    // With --check in front, the first given argument is counted as Stelle 2 in the error texts
    // below.
    arguments.prepend(QStringLiteral("--check"));
    return ParseCheckArguments(arguments);
}

QString Summary(const CheckOptions &options)
{
    // One line with the fields the spelling tests compare; appliedTo is written as its number, so
    // proj=0 is the default, 1 plain --on-projection and 2 --on-projection=recent, and a file
    // option not given shows as empty.
    return QStringLiteral("w=%1 c=%2 proj=%3 t=%4 ini=%5 prom=%6 help=%7 version=%8")
        .arg(options.levels.warning.text(), options.levels.critical.text())
        .arg(int(options.levels.appliedTo))
        .arg(options.timeoutSeconds)
        .arg(options.iniFile.value_or(QString()), options.prometheusFile.value_or(QString()))
        .arg(int(options.help))
        .arg(int(options.version));
}

QByteArrayList Samples(const QByteArray &text, const QByteArray &metric)
{
    QByteArrayList samples;
    for (const QByteArray &line : text.split('\n')) {
        // Only lines starting with the metric name and "{" count, which leaves out the comment
        // lines and metrics whose names merely begin the same way.
        if (line.startsWith(metric + '{'))
            samples.append(line);
    }
    return samples;
}

} // namespace

class TestCheckReport : public QObject {
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void optionSpellings_data();
    void optionSpellings();
    void defaultsAtFloatEdges_data();
    void defaultsAtFloatEdges();
    void statusLine_data();
    void statusLine();
    void recentProjection_data();
    void recentProjection();
    void recentProjectionInJsonAndPrometheus();
    void jsonOutlook_data();
    void jsonOutlook();
    void prometheusText_data();
    void prometheusText();
    void prometheusFileKeepsLastSuccess();
};

// The examples of the monitoring plugin guidelines, and what is no range.
void TestCheckReport::ranges_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("error");  // the reason after "-w/--warning "; empty: accepted
    QTest::addColumn<QString>("shown");  // as performance data writes it
    QTest::addColumn<QList<double>>("alerting");
    QTest::addColumn<QList<double>>("quiet");

    using L = QList<double>;
    // A plain end alerts outside 0 to that end, both ends included, so -0.5 and 10.01 alert while
    // 0 and 10 stay quiet.
    QTest::newRow("10: outside 0..10") << "10" << "" << "10" << L{-0.5, 10.01} << L{0, 5, 10};
    QTest::newRow("10:: below 10") << "10:" << "" << "10:" << L{-1, 9.99} << L{10, 1e12};
    QTest::newRow("~:10: above 10") << "~:10" << "" << "~:10" << L{10.01} << L{-1e12, 0, 10};
    QTest::newRow("10:20: outside, ends inclusive")
        << "10:20" << "" << "10:20" << L{9.99, 20.01} << L{10, 15, 20};
    QTest::newRow("@10:20: inside, ends inclusive")
        << "@10:20" << "" << "@10:20" << L{10, 15, 20} << L{9.99, 20.01};
    // A start of 0 is dropped when the range is written, and an end with decimals keeps them.
    QTest::newRow("start 0 is the plain form, decimals")
        << "0:12.5" << "" << "12.5" << L{12.51} << L{0, 12.5};
    QTest::newRow("negative ends") << "-10:-5" << "" << "-10:-5" << L{-11, 0} << L{-10, -5};
    QTest::newRow("10:10: only 10 is quiet") << "10:10" << "" << "10:10" << L{9.99, 10.01} << L{10};
    // "~:" has neither end, so no value alerts.
    QTest::newRow("~: never alerts") << "~:" << "" << "~:" << L{} << L{-1e12, 1e12};

    const QString reversed = QStringLiteral("hat einen Anfang über dem Ende");
    QTest::newRow("20:10: start above end") << "20:10" << reversed << "" << L{} << L{};
    QTest::newRow("@20:10") << "@20:10" << reversed << "" << L{} << L{};
    // Every one of these, from an empty text to a third colon, a leading blank, a percent sign, a
    // decimal comma, a plus sign, an exponent or a spelled-out infinity, gets the same syntax
    // reason.
    for (const char *bad : {"abc", ":", "", "@", "~", "10:20:30", "1e3", "inf", "nan", " 10",
                            "10%", "1,5", "+5", "\xd9\xa3\xd9\xa0"}) {
        QTest::addRow("refused: \"%s\"", bad) << QString::fromUtf8(bad) << kSyntax << "" << L{}
                                               << L{};
    }
    const QString outside = QStringLiteral("hat eine Grenze außerhalb der Zahlen");
    // Numbers that are written correctly but do not fit, here a 1 followed by 400 zeros, get the
    // out-of-range reason instead of the syntax one.
    QTest::newRow("beyond double") << QStringLiteral("1") + QString(400, u'0') << outside << ""
                                   << L{} << L{};
    // Ends are written in single precision, where these would be "inf".
    const QString e39 = QStringLiteral("1") + QString(39, u'0');
    QTest::newRow("end beyond single precision") << e39 << outside << "" << L{} << L{};
    QTest::newRow("start beyond single precision")
        << u'-' + e39 + QStringLiteral(":10") << outside << "" << L{} << L{};
}

void TestCheckReport::ranges()
{
    QFETCH(QString, range);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    QFETCH(QList<double>, alerting);
    QFETCH(QList<double>, quiet);

    // Only -w is given, so each row tests the warning range while critical keeps its default.
    const ParsedCheckArguments parsed = Parsed({QStringLiteral("-w"), range});
    if (!error.isEmpty()) {
        QCOMPARE(parsed.error, QStringLiteral("-w/--warning ") + error);
        return;
    }
    QCOMPARE(parsed.error, QString());
    const ThresholdRange &warning = parsed.options.levels.warning;
    QCOMPARE(warning.text(), shown);
    for (const double value : alerting)
        QVERIFY2(warning.alerts(value), qPrintable(QString::number(value)));
    for (const double value : quiet)
        QVERIFY2(!warning.alerts(value), qPrintable(QString::number(value)));
}

void TestCheckReport::optionSpellings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("parsed"); // Summary, or the error

    // The same ranges, spelt three ways, must parse alike and keep the other defaults: -t 60, no
    // projection mode, no files.
    const QString ranges = QStringLiteral("w=80 c=95 proj=0 t=60 ini= prom= help=0 version=0");
    QTest::newRow("-w 80 -c 95") << QStringList{"-w", "80", "-c", "95"} << ranges;
    QTest::newRow("-w80 -c95") << QStringList{"-w80", "-c95"} << ranges;
    QTest::newRow("--warning=80 --critical 95")
        << QStringList{"--warning=80", "--critical", "95"} << ranges;
    // A value for -c may itself begin with a minus and is still taken as the value, not as an
    // option.
    QTest::newRow("a value starting with a minus")
        << QStringList{"-c", "-10:10"}
        << "w=90 c=-10:10 proj=0 t=60 ini= prom= help=0 version=0";
    QTest::newRow("-t5 --on-projection --ini --prometheus")
        << QStringList{"-t5", "--on-projection", "--ini", "a b.ini", "--prometheus=x.prom"}
        << "w=90 c=100 proj=1 t=5 ini=a b.ini prom=x.prom help=0 version=0";
    QTest::newRow("--on-projection=recent")
        << QStringList{"--on-projection=recent"}
        << "w=90 c=100 proj=2 t=60 ini= prom= help=0 version=0";
    QTest::newRow("-h -V") << QStringList{"-h", "-V"}
                           << "w=90 c=100 proj=0 t=60 ini= prom= help=1 version=1";

    QTest::newRow("-w without a value") << QStringList{"-w"} << "Die Option -w braucht einen Wert";
    QTest::newRow("-h with one") << QStringList{"-hx"} << "Die Option -h nimmt keinen Wert";
    QTest::newRow("--on-projection with another value than recent")
        << QStringList{"--on-projection=1"} << "--on-projection nimmt nur den Wert recent";
    // The recent mode is only accepted after "=": a separate "recent" counts as a stray argument.
    QTest::newRow("--on-projection recent: its value only after =")
        << QStringList{"--on-projection", "recent"}
        << "Unerwartetes Argument an Stelle 3: erlaubt sind nur Optionen";
    QTest::newRow("--ini empty") << QStringList{"--ini="} << "--ini braucht einen Dateinamen";
    QTest::newRow("--prometheus empty")
        << QStringList{"--prometheus", ""} << "--prometheus braucht einen Dateinamen";
    QTest::newRow("-t 0") << QStringList{"-t", "0"}
                          << "--timeout braucht eine ganze Zahl von Sekunden zwischen 1 und "
                             "2147483";
    // Never echoed: it may be a password typed in the wrong place.
    QTest::newRow("unknown short option")
        << QStringList{"-Geheim"} << "Unerwartetes Argument an Stelle 2: erlaubt sind nur Optionen";
}

void TestCheckReport::optionSpellings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, parsed);
    const ParsedCheckArguments result = Parsed(arguments);
    // A parse either fails with a reason or gives options, so one expected string covers both
    // outcomes.
    QCOMPARE(result.error.isEmpty() ? Summary(result.options) : result.error, parsed);
}

// Without -w and -c, and with the same ranges given, the status is the
// window's limit warning to the last bit of single precision.
void TestCheckReport::defaultsAtFloatEdges_data()
{
    QTest::addColumn<float>("limit");
    QTest::addColumn<float>("traffic");
    QTest::addColumn<TrafficStatus>("status");

    const float infinity = std::numeric_limits<float>::infinity();
    // The warning is due only strictly above 90 % of the limit, so 900 of 1000 stays OK and the
    // next float above 900 warns.
    QTest::newRow("90 % exactly") << 1000.0f << 900.0f << TrafficStatus::Ok;
    QTest::newRow("one step above 90 %")
        << 1000.0f << std::nextafter(900.0f, infinity) << TrafficStatus::Warning;
    QTest::newRow("90.5 %: not rounded down to 90") << 1000.0f << 905.0f << TrafficStatus::Warning;
    // Critical likewise needs more than the limit, so 1000 of 1000 only warns.
    QTest::newRow("at the limit") << 1000.0f << 1000.0f << TrafficStatus::Warning;
    QTest::newRow("one step above the limit")
        << 1000.0f << std::nextafter(1000.0f, infinity) << TrafficStatus::Critical;
    // 0.09f / 0.1f is 90.0000022 %, but 0.09f is the window's threshold
    // itself, which it does not warn at.
    QTest::newRow("threshold rounded up in single precision") << 0.1f << 0.09f << TrafficStatus::Ok;
    QTest::newRow("one step above it")
        << 0.1f << std::nextafter(0.09f, infinity) << TrafficStatus::Warning;
    // With a limit of 0 every threshold is 0 MB, so no traffic is OK and any traffic is beyond
    // both.
    QTest::newRow("limit 0, no traffic") << 0.0f << 0.0f << TrafficStatus::Ok;
    QTest::newRow("limit 0, any traffic") << 0.0f << 0.001f << TrafficStatus::Critical;
}

void TestCheckReport::defaultsAtFloatEdges()
{
    QFETCH(float, limit);
    QFETCH(float, traffic);
    QFETCH(TrafficStatus, status);
    const StatisticsResult result = Evaluated(traffic, limit);
    // The defaults and the explicitly given 90 and 100 must reach the same status in every row.
    QCOMPARE(StatusOf(result), status);
    const ParsedCheckArguments given = Parsed({"-w", "90", "-c", "100"});
    QCOMPARE(StatusOf(result, {}, given.options.levels), status);
}

void TestCheckReport::statusLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<float>("traffic");
    QTest::addColumn<float>("limit");
    QTest::addColumn<QString>("label"); // of the newest row
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<TrafficStatus>("status");
    QTest::addColumn<QString>("line");

    // Mid-month at 500 of 1000 the projection is twice the traffic, 1000 MB or 100 %, and 500 MB
    // left over the 15 remaining days gives a budget of 33 MB. Performance data writes the ranges
    // in MB for traffic (900;1000, minimum 0) and in percent for 'used', while the projection gets
    // none.
    QTest::newRow("defaults: projection, budget and percentages")
        << QStringList() << 500.0f << 1000.0f << kJune << kMidJune << TrafficStatus::Ok
        << "TRAFFIC OK - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), Tagesbudget "
           "33 MB | traffic=500MB;900;1000;0 'used'=50%;90;100 projection=1000MB;;;0 "
           "'projected'=100%";
    // The text rounds percentages to whole numbers (91 %) while performance data keeps 91.2 %; the
    // budget, 88 MB over 15 days or 5.87, is rounded to 6.
    QTest::newRow("ranges given: the same percentages")
        << QStringList{"-w", "90", "-c", "100"} << 912.0f << 1000.0f << kJune << kMidJune
        << TrafficStatus::Warning
        << "TRAFFIC WARNING - 912 MB von 1000 MB (91 %), Hochrechnung 1824 MB (182 %), "
           "Tagesbudget 6 MB | traffic=912MB;900;1000;0 'used'=91.2%;90;100 "
           "projection=1824MB;;;0 'projected'=182.4%";
    // With --on-projection the ranges move to the projection: 100 % lies above the warning's 90
    // but not above the critical 100, hence WARNING, and the current figures lose their
    // thresholds.
    QTest::newRow("--on-projection: at the limit is WARNING, ranges beside the projection")
        << QStringList{"--on-projection"} << 500.0f << 1000.0f << kJune << kMidJune
        << TrafficStatus::Warning
        << "TRAFFIC WARNING - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), "
           "Tagesbudget 33 MB | traffic=500MB;;;0 'used'=50% projection=1000MB;900;1000;0 "
           "'projected'=100%;90;100";
    QTest::newRow("--on-projection: above the limit is CRITICAL")
        << QStringList{"--on-projection"} << 520.0f << 1000.0f << kJune << kMidJune
        << TrafficStatus::Critical
        << "TRAFFIC CRITICAL - 520 MB von 1000 MB (52 %), Hochrechnung 1040 MB (104 %), "
           "Tagesbudget 32 MB | traffic=520MB;;;0 'used'=52% projection=1040MB;900;1000;0 "
           "'projected'=104%;90;100";
    // Ranges of its own, 80 and 120 %, become 800 and 1200 MB in the projection's performance
    // data.
    QTest::newRow("--on-projection with ranges of its own")
        << QStringList{"--on-projection", "-w", "80", "-c", "120"} << 500.0f << 1000.0f << kJune
        << kMidJune << TrafficStatus::Warning
        << "TRAFFIC WARNING - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), "
           "Tagesbudget 33 MB | traffic=500MB;;;0 'used'=50% projection=1000MB;800;1200;0 "
           "'projected'=100%;80;120";
    // Before the fourth day there is no projection, so the ranges fall back to the current 95 %,
    // and the line says why.
    QTest::newRow("--on-projection before day 4: the current figure, and why")
        << QStringList{"--on-projection"} << 950.0f << 1000.0f << kJune
        << QDateTime(QDate(2025, 6, 3), QTime(23, 59)) << TrafficStatus::Warning
        << "TRAFFIC WARNING - 950 MB von 1000 MB (95 %), Tagesbudget 2 MB, keine Hochrechnung "
           "(vor dem 4. Tag des Monats), Bereiche auf den jetzigen Stand angewandt | "
           "traffic=950MB;900;1000;0 'used'=95%;90;100";
    // A newest row for another month than now likewise gives no projection and, as the line shows,
    // no daily budget either.
    QTest::newRow("--on-projection, the page still in last month")
        << QStringList{"--on-projection"} << 500.0f << 1000.0f << QStringLiteral("mai 2025")
        << kMidJune << TrafficStatus::Ok
        << "TRAFFIC OK - 500 MB von 1000 MB (50 %), keine Hochrechnung (die Seite zeigt den "
           "laufenden Monat nicht), Bereiche auf den jetzigen Stand angewandt | "
           "traffic=500MB;900;1000;0 'used'=50%;90;100";
    // -w 10:20 of a 0 limit is 0 MB at both ends and is written as 0; the default critical is 0 MB
    // as well, so 5 MB is CRITICAL.
    QTest::newRow("limit 0: every end 0 MB, no percentages, no budget")
        << QStringList{"-w", "10:20"} << 5.0f << 0.0f << kJune << kMidJune
        << TrafficStatus::Critical
        << "TRAFFIC CRITICAL - 5 MB von 0 MB, Hochrechnung 10 MB | traffic=5MB;0;0;0 "
           "projection=10MB;;;0";
    // 10: alerts below 10 % and @0:5 inside 0 to 5 %; 40 MB is 4 %, inside the critical range. In
    // MB, 10 % of 1000 is 100, and @0:5 becomes @50 with its 0 start dropped.
    QTest::newRow("@ range: CRITICAL inside")
        << QStringList{"-w", "10:", "-c", "@0:5"} << 40.0f << 1000.0f << kJune << kMidJune
        << TrafficStatus::Critical
        << "TRAFFIC CRITICAL - 40 MB von 1000 MB (4 %), Hochrechnung 80 MB (8 %), Tagesbudget "
           "64 MB | traffic=40MB;100:;@50;0 'used'=4%;10:;@5 projection=80MB;;;0 'projected'=8%";
}

void TestCheckReport::statusLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(float, traffic);
    QFETCH(float, limit);
    QFETCH(QString, label);
    QFETCH(QDateTime, now);
    QFETCH(TrafficStatus, status);
    QFETCH(QString, line);
    const ParsedCheckArguments parsed = Parsed(arguments);
    QCOMPARE(parsed.error, QString());
    // An older row is put before the newest, so the page holds more than the current month.
    const StatisticsResult result = Evaluated(traffic, limit, {QStringLiteral("mai 2025"), label});
    const MonthOutlook outlook = OutlookOf(result, now);

    QCOMPARE(StatusOf(result, outlook, parsed.options.levels), status);
    const QString report = QString::fromUtf8(TextReport(result, outlook, parsed.options.levels));
    // Only the first line of the report, the status with its performance data, is compared.
    QCOMPARE(report.section(u'\n', 0, 0), line);
}

void TestCheckReport::recentProjection_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<float>("traffic");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<double>("recent"); // -1: the history has no pace
    QTest::addColumn<int>("days");
    QTest::addColumn<TrafficStatus>("status");
    QTest::addColumn<QString>("line");

    const QDateTime june3(QDate(2025, 6, 3), QTime(23, 59));
    // With no ranges applied to it, the recent pace of 1300 MB is only shown; the status follows
    // the current 50 %.
    QTest::newRow("beside the projection, no ranges")
        << QStringList() << 500.0f << kMidJune << 1300.0 << 7 << TrafficStatus::Ok
        << "TRAFFIC OK - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), nach dem "
           "Tempo der letzten 7 Tage 1300 MB (130 %), Tagesbudget 33 MB | "
           "traffic=500MB;900;1000;0 'used'=50%;90;100 projection=1000MB;;;0 'projected'=100% "
           "projection_recent=1300MB;;;0 'projected_recent'=130%";
    // =recent moves the ranges to the recent projection, and 130 % lies above the critical 100.
    QTest::newRow("--on-projection=recent: the ranges beside it")
        << QStringList{"--on-projection=recent"} << 500.0f << kMidJune << 1300.0 << 7
        << TrafficStatus::Critical
        << "TRAFFIC CRITICAL - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), nach "
           "dem Tempo der letzten 7 Tage 1300 MB (130 %), Tagesbudget 33 MB | "
           "traffic=500MB;;;0 'used'=50% projection=1000MB;;;0 'projected'=100% "
           "projection_recent=1300MB;900;1000;0 'projected_recent'=130%;90;100";
    QTest::newRow("plain --on-projection keeps to the straight line")
        << QStringList{"--on-projection"} << 500.0f << kMidJune << 1300.0 << 7
        << TrafficStatus::Warning
        << "TRAFFIC WARNING - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), nach "
           "dem Tempo der letzten 7 Tage 1300 MB (130 %), Tagesbudget 33 MB | "
           "traffic=500MB;;;0 'used'=50% projection=1000MB;900;1000;0 'projected'=100%;90;100 "
           "projection_recent=1300MB;;;0 'projected_recent'=130%";
    // Without a pace, =recent falls back to the straight-line projection and names both the
    // missing pace and where the ranges went.
    QTest::newRow("--on-projection=recent without a pace: the straight line, and why")
        << QStringList{"--on-projection=recent"} << 500.0f << kMidJune << -1.0 << 0
        << TrafficStatus::Warning
        << "TRAFFIC WARNING - 500 MB von 1000 MB (50 %), Hochrechnung 1000 MB (100 %), "
           "Tagesbudget 33 MB, kein Tempo der letzten Tage (der Verlauf hat keine Ablesungen "
           "über 2 Tage dieses Monats), Bereiche auf die Hochrechnung angewandt | "
           "traffic=500MB;;;0 'used'=50% projection=1000MB;900;1000;0 'projected'=100%;90;100";
    // Without a pace and before the fourth day, the ranges fall back once more, to the current 95
    // %.
    QTest::newRow("--on-projection=recent without either: the current figure")
        << QStringList{"--on-projection=recent"} << 950.0f << june3 << -1.0 << 0
        << TrafficStatus::Warning
        << "TRAFFIC WARNING - 950 MB von 1000 MB (95 %), Tagesbudget 2 MB, kein Tempo der "
           "letzten Tage (der Verlauf hat keine Ablesungen über 2 Tage dieses Monats), keine "
           "Hochrechnung (vor dem 4. Tag des Monats), Bereiche auf den jetzigen Stand angewandt | "
           "traffic=950MB;900;1000;0 'used'=95%;90;100";
    // Before the fourth day the straight-line projection is left out, but a recent pace of 2000
    // MB, 200 %, is still shown and judged.
    QTest::newRow("--on-projection=recent before day 4")
        << QStringList{"--on-projection=recent"} << 300.0f << june3 << 2000.0 << 2
        << TrafficStatus::Critical
        << "TRAFFIC CRITICAL - 300 MB von 1000 MB (30 %), nach dem Tempo der letzten 2 Tage "
           "2000 MB (200 %), Tagesbudget 25 MB | traffic=300MB;;;0 'used'=30% "
           "projection_recent=2000MB;900;1000;0 'projected_recent'=200%;90;100";
}

void TestCheckReport::recentProjection()
{
    QFETCH(QStringList, arguments);
    QFETCH(float, traffic);
    QFETCH(QDateTime, now);
    QFETCH(double, recent);
    QFETCH(int, days);
    QFETCH(TrafficStatus, status);
    QFETCH(QString, line);
    const ParsedCheckArguments parsed = Parsed(arguments);
    QCOMPARE(parsed.error, QString());
    const StatisticsResult result = Evaluated(traffic, 1000, {QStringLiteral("mai 2025"), kJune});
    MonthOutlook outlook = OutlookOf(result, now);
    // OutlookOf takes only the result and the time, so the recent figures are set by hand; a
    // recent of -1 leaves the outlook as OutlookOf made it.
    if (recent >= 0) {
        outlook.recentProjection = recent;
        outlook.recentDays = days;
    }
    QCOMPARE(StatusOf(result, outlook, parsed.options.levels), status);
    const QString report = QString::fromUtf8(TextReport(result, outlook, parsed.options.levels));
    QCOMPARE(report.section(u'\n', 0, 0), line);
}

void TestCheckReport::recentProjectionInJsonAndPrometheus()
{
    const StatisticsResult result = Evaluated(500, 1000);
    MonthOutlook outlook = OutlookOf(result, kMidJune);
    // Without a recent pace the JSON field is null and the Prometheus text holds no such series at
    // all.
    QCOMPARE(QJsonDocument::fromJson(JsonReport(result, outlook)).object().value("projectionRecent"),
             QJsonValue(QJsonValue::Null));
    QVERIFY(!PrometheusText(kSite, result, outlook, kEarlier).contains("projection_recent"));

    outlook.recentProjection = 1234.5;
    outlook.recentDays = 7;
    QCOMPARE(QJsonDocument::fromJson(JsonReport(result, outlook)).object().value("projectionRecent"),
             QJsonValue(1234.5));
    const QByteArray text = PrometheusText(kSite, result, outlook, kEarlier);
    // 1234.5 MB is written as 1234500000 bytes, MB times 10^6.
    QVERIFY2(text.split('\n').contains(
                 "zevur_ezaz_projection_recent_bytes{site=\"example.com\"} 1234500000"),
             text.constData());
    QCOMPARE(PromtoolProblems(text), QByteArray());
}

void TestCheckReport::jsonOutlook_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QJsonValue>("projection");
    QTest::addColumn<QJsonValue>("dailyBudget");

    // The report holds the budget as 33.33333, not as the full 500 / 15.
    QTest::newRow("mid-month") << kMidJune << QJsonValue(1000) << QJsonValue(33.33333);
    // With now in another month than the page's newest row, both fields are null.
    QTest::newRow("another month: null")
        << QDateTime(QDate(2025, 8, 16), QTime(0, 0)) << QJsonValue(QJsonValue::Null)
        << QJsonValue(QJsonValue::Null);
}

void TestCheckReport::jsonOutlook()
{
    QFETCH(QDateTime, now);
    QFETCH(QJsonValue, projection);
    QFETCH(QJsonValue, dailyBudget);
    const StatisticsResult result = Evaluated(500, 1000);
    const QJsonObject report =
        QJsonDocument::fromJson(JsonReport(result, OutlookOf(result, now))).object();
    // The full report and the report of an unknown state both carry the check's version text.
    QCOMPARE(report.value(QStringLiteral("version")).toString(), CheckVersionText());
    QCOMPARE(report.value(QStringLiteral("projection")), projection);
    QCOMPARE(report.value(QStringLiteral("dailyBudget")), dailyBudget);
    const QJsonObject unknown =
        QJsonDocument::fromJson(UnknownReport(QStringLiteral("x"), true)).object();
    QCOMPARE(unknown.value(QStringLiteral("version")).toString(), CheckVersionText());
}

void TestCheckReport::prometheusText_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("labels"); // empty: the check failed
    QTest::addColumn<qint64>("lastSuccess"); // -1: none
    QTest::addColumn<int>("monthSeries");
    QTest::addColumn<QByteArrayList>("lines"); // lines the file must hold

    // Two rows: "mai 2025" at 1 MB and the current row at 500 MB, each a series in bytes; the
    // daily budget of 33.33333 MB becomes 33333330.
    QTest::newRow("evaluated page with outlook")
        << kSite << QStringList{QStringLiteral("mai 2025"), kJune} << kEarlier << 2
        << QByteArrayList{
               "# HELP zevur_ezaz_month_traffic_bytes Traffic je Monatszeile der Statistikseite in "
               "Bytes (MB der Seite mal 10^6)",
               "zevur_ezaz_check_success{site=\"example.com\"} 1",
               "zevur_ezaz_last_success_timestamp_seconds{site=\"example.com\"} 1750000000",
               "zevur_ezaz_month_traffic_bytes{site=\"example.com\",month=\"mai 2025\"} 1000000",
               "zevur_ezaz_current_month_traffic_bytes{site=\"example.com\"} 500000000",
               "zevur_ezaz_limit_bytes{site=\"example.com\"} 1000000000",
               "zevur_ezaz_projection_bytes{site=\"example.com\"} 1000000000",
               "zevur_ezaz_daily_budget_bytes{site=\"example.com\"} 33333330"};
    // The site tries to close its label and start a second sample line; escaping quotes,
    // backslashes and line feeds keeps it inside one label value, as the expected lines show. The
    // empty label still makes the eighth series, and "e\nf", the third row, holds 3 MB.
    QTest::newRow("quotes, backslashes, line breaks in labels and site")
        << QStringLiteral("x\"} 1\nzevur_ezaz_check_success{site=\"y\\")
        << QStringList{QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("e\nf"),
                       QStringLiteral("g\\"), QStringLiteral("\\n"), QStringLiteral("h\r\x1b[31m"),
                       QStringLiteral("ä€"), QString()}
        << kEarlier << 8
        << QByteArrayList{"zevur_ezaz_check_success{site=\"x\\\"} 1\\nzevur_ezaz_check_success"
                          "{site=\\\"y\\\\\"} 1",
                          "zevur_ezaz_month_traffic_bytes{site=\"x\\\"} 1\\nzevur_ezaz_check_"
                          "success{site=\\\"y\\\\\",month=\"e\\nf\"} 3000000"};
    // Two rows named "jan" give a single series holding the newest row's 500 MB; "feb" is the
    // other series.
    QTest::newRow("repeated labels: one series each, the newest row")
        << kSite << QStringList{"jan", "feb", "jan"} << kEarlier << 2
        << QByteArrayList{"zevur_ezaz_month_traffic_bytes{site=\"example.com\",month=\"jan\"} "
                          "500000000"};
    // A failed check writes success 0 and the given last success, but no month or limit series.
    QTest::newRow("failed: success 0, the last success kept, no figures")
        << kSite << QStringList() << kEarlier << 0
        << QByteArrayList{"zevur_ezaz_check_success{site=\"example.com\"} 0",
                          "zevur_ezaz_last_success_timestamp_seconds{site=\"example.com\"} "
                          "1750000000"};
    QTest::newRow("failed, never succeeded") << kSite << QStringList() << qint64(-1) << 0
                                             << QByteArrayList{"zevur_ezaz_check_success{site="
                                                               "\"example.com\"} 0"};
}

void TestCheckReport::prometheusText()
{
    QFETCH(QString, site);
    QFETCH(QStringList, labels);
    QFETCH(qint64, lastSuccess);
    QFETCH(int, monthSeries);
    QFETCH(QByteArrayList, lines);
    // An empty label list stands for a failed check: a default StatisticsResult, whose ok is
    // false.
    const StatisticsResult result =
        labels.isEmpty() ? StatisticsResult() : Evaluated(500, 1000, labels);
    const std::optional<qint64> last = lastSuccess < 0 ? std::nullopt : std::optional(lastSuccess);
    const QByteArray text = PrometheusText(site, result, OutlookOf(result, kMidJune), last);

    const QList<QByteArray> fileLines = text.split('\n');
    for (const QByteArray &line : lines)
        QVERIFY2(fileLines.contains(line), text.constData());
    QCOMPARE(Samples(text, "zevur_ezaz_month_traffic_bytes").size(), monthSeries);
    QCOMPARE(Samples(text, "zevur_ezaz_limit_bytes").size(), labels.isEmpty() ? 0 : 1);
    // LastSuccessIn must read back from the text exactly the time that went in, or nothing when
    // none did.
    QCOMPARE(LastSuccessIn(text, site), last);

    QCOMPARE(PromtoolProblems(text), QByteArray());
}

// A failed check keeps the time of the last success of its own site, for
// as many failures as follow.
void TestCheckReport::prometheusFileKeepsLastSuccess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("traffic.prom"));
    // Reads the file as it stands after each write; a missing file reads as empty.
    auto written = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const StatisticsResult failed;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(kEarlier);

    // An empty return means the file was written; a first failure has no success to keep.
    QCOMPARE(WritePrometheusFile(path, kSite, failed, {}, start), QString());
    QVERIFY(!LastSuccessIn(written(), kSite));
    QCOMPARE(WritePrometheusFile(path, kSite, Evaluated(500, 1000), {}, start.addSecs(10)),
             QString());
    QCOMPARE(LastSuccessIn(written(), kSite), std::optional<qint64>(kEarlier + 10));
    // Each failure after the success keeps its time and drops the current-month figure.
    for (const int later : {20, 30}) {
        QCOMPARE(WritePrometheusFile(path, kSite, failed, {}, start.addSecs(later)), QString());
        QCOMPARE(LastSuccessIn(written(), kSite), std::optional<qint64>(kEarlier + 10));
        QCOMPARE(Samples(written(), "zevur_ezaz_current_month_traffic_bytes").size(), 0);
    }
    // Another site's file says nothing about this one.
    QCOMPARE(WritePrometheusFile(path, QStringLiteral("other.example"), failed, {}, start),
             QString());
    // The file was last written for this site, yet other.example gets no last success from it.
    QVERIFY(!LastSuccessIn(written(), QStringLiteral("other.example")));

    // The collector runs as a user of its own; no temporary file is left.
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOther);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("traffic.prom")});
    // A folder that does not exist makes the write fail with a reason text instead of an empty
    // one.
    const QString notWritten = WritePrometheusFile(
        dir.filePath(QStringLiteral("no/such/folder.prom")), kSite, failed, {}, start);
    QVERIFY(notWritten.startsWith(
        QStringLiteral("Die Prometheus-Datei kann nicht geschrieben werden (")));
}

QTEST_GUILESS_MAIN(TestCheckReport)
#include "tst_checkreport.moc"
