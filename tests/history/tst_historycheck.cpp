/*
 * Tests the traffic history from the command line. A copy of the program is run with a new
 * temporary home for each test and reads its statistics page from a local test HTTP server that
 * asks for basic authentication. The tests then open the SQLite history file with TrafficHistory
 * to see what was stored. initTestCase sets the time zone, starts the server and copies the
 * program. init gives each test a new home and serves 500 MB for the current month again.
 * settingsFile writes the site into an ini file, and the password always comes on standard input.
 */
#include "check/checkoptions.h"
#include "check/headlesscheck.h"
#include "history/traffichistory.h"
#include "settings/appsettings.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "support/programrun.h"
#include "support/testhttpserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

using Response = TestHttpServer::Response;

namespace {

// The served page is only given out with this login and password, and run() sends kPassword on
// standard input, so a check succeeds only when it logs in with these.
const QByteArray kPath = "/logs/traffic.html";
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");

// A statistics page of two months, the newest named as "2026-06" names June
// 2026: the current month and the one before, from the real date.
QByteArray Page(const QByteArray &currentMonth, QDate today = QDate::currentDate())
{
    // Both month names come from the given date, so a date of 1 February 2020 gives rows "2020-02"
    // and "2020-01". The previous month always holds "1.234,5", which historyCommand expects back
    // as 1234.5.
    const QByteArray current = today.toString(QStringLiteral("yyyy-MM")).toLatin1();
    const QByteArray previous = today.addMonths(-1).toString(QStringLiteral("yyyy-MM")).toLatin1();
    return "<html><body><TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
           "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
           "<tr><td>"
        + current + "</td><td>" + currentMonth
        + "</td><td>12</td></tr>\r\n"
          "<tr><td>"
        + previous + "</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE></body></html>";
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so two missing Prometheus files compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Prometheus file without its time of success, which differs from run to run.
QByteArray WithoutTime(const QByteArray &prometheus)
{
    QByteArrayList lines = prometheus.split('\n');
    // Only the timestamp line is dropped; the other lines keep their order and are joined back
    // with the same line ends.
    lines.removeIf([](const QByteArray &line) {
        return line.startsWith("zevur_ezaz_last_success_timestamp_seconds{");
    });
    return lines.join('\n');
}

} // namespace

class TestHistoryCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void options_data();
    void options();
    void checkKeepsHistoryOfItsSite();
    void historyCommand();
    void brokenHistoryChangesNothing_data();
    void brokenHistoryChangesNothing();
    void twoProcessesWriteAtOnce();
    void recentPaceInTheReport();

private:
    // Lies under m_home, which init replaces, so every test starts with no home files and no
    // history.
    QString home() const { return m_home->path(); }
    QString historyPath() const
    {
        // The same path the program under test writes its history to, so TrafficHistory here reads
        // what the checks stored.
        return m_home->filePath(QStringLiteral(".local/share/Zezovi-Vozaz/history.sqlite"));
    }
    // A settings file in the home with the test server's site; the password
    // comes on standard input, as under cron.
    QString settingsFile(const QString &name, const QString &limit = QStringLiteral("1000"));
    ProgramRun run(const QStringList &arguments, const QString &inHome = {})
    {
        // An empty inHome means the test's own home; brokenHistoryChangesNothing passes another
        // one for a reference run. The password goes on standard input even to commands that do
        // not read it.
        return RunProgram(m_program, arguments, inHome.isEmpty() ? home() : inHome,
                          kPassword.toUtf8());
    }
    ProgramRun check(const QString &ini, const QStringList &more = {}, const QString &inHome = {})
    {
        // The extra arguments come after the fixed ones, and the password is read from standard
        // input as the settings file holds none.
        return run(QStringList{"--check", "--ini", ini, "--password-stdin"} + more, inHome);
    }

    // Holds the copied program for the whole test case.
    QTemporaryDir m_programDir;
    // Replaced in init; the old QTemporaryDir removes its directory when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_program;
    // One server for all tests; init clears its requests and sets the page again.
    TestHttpServer m_server;
};

void TestHistoryCheck::initTestCase()
{
    qputenv("TZ", "UTC");
    // tzset makes the C library pick up the new TZ in this process as well.
    tzset();
    QVERIFY(m_programDir.isValid());
    QVERIFY(m_server.listen());
    m_program = m_programDir.filePath(QStringLiteral("zevur-ezaz"));
    // ZEVUR_PROGRAM is the program's path given at build time; the tests run the copy at
    // m_program.
    QVERIFY(QFile::copy(QStringLiteral(ZEVUR_PROGRAM), m_program));
}

void TestHistoryCheck::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Without this, twoProcessesWriteAtOnce would also count requests from earlier tests.
    m_server.clearRequests();
    Response page = Response::page(Page("500"));
    m_server.setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
}

QString TestHistoryCheck::settingsFile(const QString &name, const QString &limit)
{
    // The file goes into the home, so it is removed with the home after the test.
    const QString path = m_home->filePath(name);
    IniStore ini;
    NoSecretStore noSecretStore;
    FixedClock clock(4321.5);
    FieldStore store(ini, noSecretStore, clock, path);
    // Field positions: 0 the domain (the server's authority), 1 the limit, 2 the login.
    // historyCommand clears key "0" and gets "es fehlt: Domain-Name". The password field is never
    // saved, so the check has to read it from standard input.
    const QStringList fields = {m_server.authority(), limit, kLogin};
    for (int index = 0; index < fields.size(); ++index)
        store.SaveField(index, fields[index]);
    return path;
}

void TestHistoryCheck::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An empty error means the arguments are accepted.
    QTest::addColumn<QString>("error");

    QTest::newRow("--history") << QStringList{"--history"} << "";
    QTest::newRow("with --ini and --csv")
        << QStringList{"--history", "--ini", "a.ini", "--csv"} << "";
    QTest::newRow("with --json") << QStringList{"--json", "--history"} << "";
    QTest::newRow("--json and --csv")
        << QStringList{"--history", "--json", "--csv"} << "--json und --csv gehen nicht zusammen";
    QTest::newRow("a check option") << QStringList{"--history", "-w", "80"}
                                    << "Mit --history gelten nur --ini, --json und --csv";
    QTest::newRow("with --check") << QStringList{"--history", "--check"}
                                  << "--check und --history gehen nicht zusammen";
    QTest::newRow("--csv without --history")
        << QStringList{"--check", "--csv"} << "--csv gilt nur mit --history";
}

void TestHistoryCheck::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ParsedCheckArguments parsed = ParseCheckArguments(arguments);
    QCOMPARE(parsed.error, error);
    // Every row, valid or not, has to count as a headless command line.
    QVERIFY(IsHeadlessCommandLine(arguments));
}

// A check from cron keeps its reading under its own site: the domain and
// the settings file.
void TestHistoryCheck::checkKeepsHistoryOfItsSite()
{
    const QString ini = settingsFile(QStringLiteral("www.ini"));
    // The check must finish with exit status 0 and write nothing on standard error.
    const ProgramRun checked = check(ini);
    QVERIFY(checked.finished);
    QCOMPARE(checked.exitCode, 0);
    QCOMPARE(checked.err, QByteArray());

    TrafficHistory history(historyPath());
    // Taken after the check, so the stored reading time must lie within a minute of it.
    const QDateTime now = QDateTime::currentDateTime();
    const SiteHistory stored =
        history.Load(HistorySite::of(m_server.authority(), ini), now).history;
    QCOMPARE(stored.months.size(), 2);
    QCOMPARE(stored.readings.size(), 1);
    QCOMPARE(stored.readings[0].megabytes, 500.0);
    QVERIFY(qAbs(stored.readings[0].takenUtc - now.toSecsSinceEpoch()) < 60);
    // The same domain with another settings file is another site and has no months stored.
    QVERIFY(history.Load(HistorySite::of(m_server.authority(), ini + "x"), now)
                .history.months.isEmpty());
}

void TestHistoryCheck::historyCommand()
{
    const QString ini = settingsFile(QStringLiteral("www.ini"));
    QCOMPARE(check(ini).exitCode, 0);
    // A decimal comma on the page is read back as 612.5 in every output.
    Response page = Response::page(Page("612,5"));
    m_server.setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    // Readings are kept by the second.
    const qint64 first = QDateTime::currentSecsSinceEpoch();
    // Waits until the clock reaches the next second; otherwise the second reading could fall into
    // the same second as the first.
    QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > first);
    QCOMPARE(check(ini).exitCode, 0);
    const QDate today = QDate::currentDate();
    const QString month = today.toString("yyyy-MM");
    const QString previous = today.addMonths(-1).toString("yyyy-MM");

    // The text listing starts with a heading. Month lines show month, value and label. Reading
    // lines show date, time, megabytes and limit.
    const ProgramRun text = run({"--history", "--ini", ini});
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n');
    QCOMPARE(lines[0], "Verlauf von " + m_server.authority() + " (Einstellungen: " + ini + ")");
    QVERIFY2(lines.contains(previous + "     1234.5  " + previous), text.out.constData());
    QVERIFY2(lines.contains(month + "      612.5  " + month), text.out.constData());
    // Exactly two reading lines, one for each check, with their megabytes and the limit of 1000
    // from the settings file.
    QCOMPARE(
        lines.filter(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d +(500|612.5) +1000$"))
            .size(),
        2);

    const ProgramRun json = run({"--history", "--ini", ini, "--json"});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(object["site"].toObject()["domain"].toString(), m_server.authority());
    QCOMPARE(object["months"].toArray().size(), 2);
    // Months come oldest first, so index 1 is the current month with the newest value.
    QCOMPARE(object["months"].toArray()[1].toObject()["value"].toDouble(), 612.5);
    QCOMPARE(object["months"].toArray()[1].toObject()["month"].toString(), month);
    QCOMPARE(object["readings"].toArray().size(), 2);
    QCOMPARE(object["readings"].toArray()[0].toObject()["limit"].toDouble(), 1000.0);

    const ProgramRun csv = run({"--history", "--ini", ini, "--csv"});
    QCOMPARE(csv.exitCode, 0);
    // The CSV ends each row with CRLF. Row 1 is the previous month with an empty limit and on_page
    // 1, row 2 is the current month, and rows 3 and 4 are the two readings.
    const QStringList rows = QString::fromUtf8(csv.out).split(QStringLiteral("\r\n"));
    QCOMPARE(rows[0], "kind,month,label,time_utc,mb,limit_mb,on_page");
    QVERIFY(rows[1].startsWith("month," + previous + "," + previous + ","));
    QVERIFY(rows[1].endsWith(",1234.5,,1"));
    QVERIFY(rows[3].startsWith("reading," + month + ",,"));
    QVERIFY(rows[4].endsWith(",612.5,1000,"));
    QCOMPARE(rows.size(), 6); // and the empty rest after the last line end

    // A site without checks, and a file that names no site.
    QCOMPARE(run({"--history", "--ini", settingsFile("andere.ini", "5")}).exitCode, 0);
    // Clearing key "0" removes the domain, so the file names no site. The history command then
    // exits with 3 and prints an UNKNOWN status line.
    IniStore().WriteIniValue(FieldStore::kSection, "0", QString(), ini);
    const ProgramRun noSite = run({"--history", "--ini", ini});
    QCOMPARE(noSite.exitCode, 3);
    QCOMPARE(noSite.out,
             "TRAFFIC UNKNOWN - Einstellungen unvollständig (es fehlt: Domain-Name)\n");
}

void TestHistoryCheck::brokenHistoryChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    // kind chooses how the history file is broken before the second run.
    QTest::addColumn<QByteArray>("line"); // how the line on standard error starts

    QTest::newRow("not a database") << "garbage" << QByteArray("Der Verlauf war beschädigt");
    QTest::newRow("locked by another process")
        << "locked" << QByteArray("Verlauf nicht gespeichert: die Datei ist gesperrt");
    QTest::newRow("of a newer version")
        << "newer"
        << QByteArray("Verlauf nicht gespeichert: die Datei stammt von einer neueren Version");
    QTest::newRow("its folder cannot be made")
        << "no folder" << QByteArray("Verlauf nicht gespeichert: die Datei kann nicht geschrieben");
}

// Status line, listing, exit status and Prometheus file are those of a run
// without any history; one line on standard error says what went wrong.
void TestHistoryCheck::brokenHistoryChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, line);

    // A page of months long gone: the report has no projection, which would
    // change from one second to the next.
    Response page = Response::page(Page("950", QDate(2020, 2, 1)));
    m_server.setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    const QString ini = settingsFile(QStringLiteral("www.ini"));
    // Both runs get the same arguments and differ only in where the Prometheus file is written.
    auto arguments = [&](const QString &prometheus) {
        return QStringList{"--on-projection=recent", "--prometheus", prometheus};
    };
    // The reference run gets a home of its own with no history file, so its output is that of a
    // run without history.
    QTemporaryDir freshHome;
    const ProgramRun fresh =
        check(ini, arguments(freshHome.filePath("www.prom")), freshHome.path());
    QVERIFY(fresh.finished);
    QCOMPARE(fresh.err, QByteArray());

    // Makes the history file's folder so the broken cases can put their file or database in it.
    QVERIFY(QDir().mkpath(QFileInfo(historyPath()).path()));
    sqlite3 *other = nullptr;
    if (kind == u"garbage") {
        QFile file(historyPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 3000 bytes of the same letter in place of the database.
        file.write(QByteArray(3000, 'g'));
    } else if (kind == u"no folder") {
        // A plain file takes the folder's path, so the folder for the history file cannot be made.
        QVERIFY(QDir(QFileInfo(historyPath()).path()).removeRecursively());
        QFile file(QFileInfo(historyPath()).path());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QCOMPARE(sqlite3_open(QFile::encodeName(historyPath()).constData(), &other), SQLITE_OK);
        // For "locked", WAL mode and an exclusive transaction with an unfinished insert hold the
        // lock for as long as this connection stays open. For "newer", the file gets user_version
        // 99.
        const char *sql = kind == u"locked" ? "PRAGMA journal_mode = WAL; CREATE TABLE t (x);"
                                              " BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"
                                            : "PRAGMA user_version = 99";
        QCOMPARE(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const ProgramRun broken = check(ini, arguments(m_home->filePath("www.prom")));
    // Closed only after the check has run, so the lock lasts through the whole check. With
    // "garbage" or "no folder", other is still null and sqlite3_close does nothing.
    sqlite3_close(other);

    QVERIFY(broken.finished);
    // Standard output, exit status and the Prometheus file (without its timestamp line) must equal
    // the reference run. Standard error must hold exactly one line starting with the expected
    // text.
    QCOMPARE(QString::fromUtf8(broken.out), QString::fromUtf8(fresh.out));
    QCOMPARE(broken.exitCode, fresh.exitCode);
    QCOMPARE(WithoutTime(ReadAll(m_home->filePath("www.prom"))),
             WithoutTime(ReadAll(freshHome.filePath("www.prom"))));
    QCOMPARE(broken.err.count('\n'), 1);
    QVERIFY2(broken.err.startsWith(line), broken.err.constData());
}

// Checks of four sites from cron at the same time, while the window's code
// writes a fifth site's readings: a writer waits for the others instead of
// failing, nothing is lost. The checks find the file locked by a long
// write first, and all of them write once it ends.
void TestHistoryCheck::twoProcessesWriteAtOnce()
{
    constexpr int kChecks = 4;
    // Writes in this process, as the window's code does, to the same file the checks use.
    TrafficHistory window(historyPath());
    const HistorySite windowSite{QStringLiteral("www.example.org"),
                                 m_home->filePath("Zevur-Ezaz.ini")};
    StatisticsResult page;
    page.ok = true;
    page.months = {{QStringLiteral("2026-06"), {}, {}, 1}};
    QDateTime taken(QDate(2026, 6, 1), QTime(0, 0));
    // This first record creates the file before the long write takes its lock.
    QCOMPARE(window.Record(windowSite, page, taken).message, QString());
    sqlite3 *longWrite = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(historyPath()).constData(), &longWrite), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until the ROLLBACK below, so each
    // check finds the file locked when it writes.
    QCOMPARE(sqlite3_exec(longWrite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QList<QString> inis;
    for (int i = 0; i < kChecks; ++i)
        inis.append(settingsFile(QStringLiteral("site%1.ini").arg(i)));
    QList<std::shared_ptr<QProcess>> processes;
    for (const QString &ini : inis) {
        auto process = std::make_shared<QProcess>();
        // All checks share the test's home and so write the same history file.
        process->setProcessEnvironment(CronEnvironment(home()));
        process->start(m_program, {"--check", "--ini", ini, "--password-stdin"});
        process->write(kPassword.toUtf8());
        process->closeWriteChannel();
        processes.append(process);
    }
    // Each check writes its reading right after its page came.
    QTRY_COMPARE_WITH_TIMEOUT(std::count_if(m_server.requests().cbegin(),
                                            m_server.requests().cend(),
                                            [](const auto &r) { return r.hasBasicCredentials; }),
                              qsizetype(kChecks), 30000);
    // Gives the waiting writers time to meet the lock before it is released.
    QTest::qWait(200);
    // The rollback releases the lock and leaves the file as the first record made it.
    sqlite3_exec(longWrite, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(longWrite);

    // Starts at 1 for the reading stored before the lock.
    int written = 1;
    QStringList problems;
    QTimer writer;
    // Every millisecond the window stores one more reading a minute later than the last. Successes
    // are counted and any message is kept, so the checks and this writer compete for the file.
    connect(&writer, &QTimer::timeout, this, [&] {
        taken = taken.addSecs(60);
        const QString message = window.Record(windowSite, page, taken).message;
        if (message.isEmpty())
            ++written;
        else
            problems.append(message);
    });
    writer.start(1);
    // Waits up to 60 s for all four checks to end.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(processes.cbegin(), processes.cend(),
                    [](const auto &p) { return p->state() == QProcess::NotRunning; }),
        60000);
    writer.stop();

    QCOMPARE(problems, QStringList());
    for (int i = 0; i < kChecks; ++i) {
        QCOMPARE(processes[i]->readAllStandardError(), QByteArray());
        QCOMPARE(processes[i]->exitCode(), 0);
        QCOMPARE(
            window
                .Load(HistorySite::of(m_server.authority(), inis[i]), QDateTime::currentDateTime())
                .history.readings.size(),
            1);
    }
    // Every write the window counted as done is in the file.
    QCOMPARE(window.Load(windowSite, taken).history.readings.size(), written);
}

// The check's report carries the pace of the last seven days of readings.
void TestHistoryCheck::recentPaceInTheReport()
{
    const QDateTime now(QDate(2026, 6, 16), QTime(12, 0));
    Response page = Response::page(Page("480", now.date()));
    m_server.setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
    const QString iniPath = m_home->filePath("Zevur-Ezaz.ini");
    TrafficHistory history(historyPath());
    StatisticsResult earlier;
    earlier.ok = true;
    // Readings at noon on 9 to 15 June with 40 × (day − 4) MB: 200 MB on the 9th, rising by 40 a
    // day to 440 MB on the 15th.
    for (int day = 9; day <= 15; ++day) {
        earlier.months = {{QStringLiteral("2026-06"), {}, {}, float(40 * (day - 4))}};
        QCOMPARE(history
                     .Record(HistorySite::of(m_server.authority(), iniPath), earlier,
                             QDateTime(QDate(2026, 6, day), QTime(12, 0)))
                     .message,
                 QString());
    }

    MemorySecretStore secrets;
    // The check sees 16 June 2026 at noon, the time the readings and the page were made for.
    FixedClock clock;
    clock.dateTime = now;
    AppSettings settings(m_home->filePath("user-settings.ini"));
    // Ends in a newline, as a password piped into the program would.
    QByteArray password = kPassword.toUtf8() + '\n';
    QBuffer in(&password);
    QByteArray output;
    QBuffer out(&output);
    QByteArray errors;
    QBuffer err(&errors);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // Runs the check in this process, with the buffers as its standard input, output and error,
    // and the history prepared above.
    HeadlessCheck check(secrets, clock, iniPath, settings, in, out, err, history);
    const ParsedCheckArguments parsed = ParseCheckArguments(
        {"--check", "--domain", m_server.authority(), "--login", kLogin, "--password-stdin",
         "--limit", "1000", "--json", "--on-projection=recent"});
    QCOMPARE(parsed.error, QString());

    // 200 MB on 9 June at noon, 480 MB a week later: 40 MB a day for the
    // 14.5 days that are left.
    QCOMPARE(check.run(parsed.options), 2);
    const QJsonObject report = QJsonDocument::fromJson(output).object();
    // June has 30 days, so 14.5 days remain and 480 + 40 × 14.5 gives 1060. That is above the
    // limit of 1000 from --limit, hence exit status 2 and CRITICAL.
    QCOMPARE(report["projectionRecent"].toDouble(), 1060.0);
    QCOMPARE(report["status"].toString(), "CRITICAL");
    QCOMPARE(errors, QByteArray());
}

QTEST_GUILESS_MAIN(TestHistoryCheck)
#include "tst_historycheck.moc"
