/*
 * Tests the program's headless traffic check. A copy of the built program runs as a child process
 * against an in-process HTTP server that guards a statistics page with basic authentication, and
 * the argument parser, text cleaner and report builders are also called directly. init gives each
 * test an empty temporary home and the default 500 MB page. runProgram strips display, proxy and
 * locale variables, feeds standard input and returns the output and exit code, which the rows map
 * as 0 OK, 1 WARNING, 2 CRITICAL and 3 UNKNOWN. saveFields writes settings files the way the
 * window does, and verifyNoPassword checks that no password ever reaches the output.
 */
#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "check/headlesscheck.h"
#include "check/prometheusfile.h"
#include "programinfo/versiontext.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/paths.h"
#include "support/fixedclock.h"
#include "support/memorysecretstore.h"
#include "support/storeanswers.h"
#include "settings/passwordrules.h"
#include "support/promtool.h"
#include "support/testhttpproxy.h"
#include "support/otheruser.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utility>

using Response = TestHttpServer::Response;

namespace {

// Path of the guarded statistics page on the test server; request counts and proxy targets are
// checked against it.
const QByteArray kPath = "/logs/traffic.html";
// The only credentials the served page accepts, so any other password (kWrongPassword) makes the
// server answer 401, as the "wrong password" rows expect.
const QString kLogin = QStringLiteral("kunde");
const QString kPassword = QStringLiteral("Geheim-7731");
const QString kWrongPassword = QStringLiteral("Falsch-0815");
// Stands for the test server's host:port in the tables.
const QString kServer = QStringLiteral("<server>");

// A statistics page with two months, the current one first.
QByteArray statisticsPage(const QByteArray &currentMonth)
{
    // Uses German number notation, a point between thousands and a comma before decimals:
    // "1.234,5" comes back as 1234.5 in the JSON report, and a currentMonth of "900,5" reads as
    // 900.5 MB. The header rows of th cells never show up in the listing.
    return "<html><body><TABLE><tr><th>Traffic-Auswertung</th></tr>\r\n"
           "<tr><th>Monat</th><th>MB</th><th>Hits</th></tr>\r\n"
           "<tr><td>Mai 2024</td><td>" + currentMonth + "</td><td>12</td></tr>\r\n"
           "<tr><td>April 2024</td><td>1.234,5</td><td>10</td></tr>\r\n</TABLE></body></html>";
}

// The listing of that page, oldest month first, as the window shows it.
QByteArray listingOf(const QByteArray &currentMonth)
{
    // Text lines reverse the page order, lower-case the month labels, join the cells with single
    // spaces and end each line with CR LF. The April cell keeps its page form "1.234,5" here.
    return "april 2024 1.234,5 10\r\nmai 2024 " + currentMonth + " 12\r\n";
}

// A check of the test server with everything given on the command line.
QStringList checkArguments(const QString &limit)
{
    // The password never appears among the arguments: --password-stdin makes the program read it
    // from the input that runProgram writes. kServer is replaced by the server's real host:port
    // only inside runProgram.
    return {QStringLiteral("--check"), QStringLiteral("--domain"), kServer,
            QStringLiteral("--login"), kLogin,  QStringLiteral("--password-stdin"),
            QStringLiteral("--limit"), limit};
}

QString closedPortDomain()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// The defaults describe a run that never started: runProgram returns {} when the process does not
// start within 10 s, so finished stays false and every QVERIFY(run.finished) fails.
struct Run {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// The test slots run in declaration order. m_server and m_programDir outlive all of them, while
// init replaces the home folder and the served page before each one.
class TestHeadlessCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void dispatch_data();
    void dispatch();
    void helpAndVersion_data();
    void helpAndVersion();
    void statusAndListing_data();
    void statusAndListing();
    void passwordFromStdin_data();
    void passwordFromStdin();
    void limitOption_data();
    void limitOption();
    void pageTextInTextReport_data();
    void pageTextInTextReport();
    void json_data();
    void json();
    void storedSettings_data();
    void storedSettings();
    void storedProxy_data();
    void storedProxy();
    void twoSitesByIniFile();
    void unusableIniFile_data();
    void unusableIniFile();
    void ownSettingsFileIsFifo();
    void plantedSettingsNeverGetThePassword_data();
    void plantedSettingsNeverGetThePassword();
    void processMemoryProtected_data();
    void processMemoryProtected();
    void prometheusFile();

private:
    // Runs the copy of the program as cron would: no display, no secret
    // store, a home of its own. input (when not null) is its standard input.
    Run runProgram(QStringList arguments, const QByteArray &input = {},
                   const QString &locale = QStringLiteral("C.UTF-8"));
    // Installs page at kPath behind basic authentication with kLogin and kPassword, replacing
    // whatever the last test served there.
    void servePage(const Response &page);
    // The settings file beside the copied program. It lives in m_programDir, which outlives single
    // tests, so init deletes it again.
    QString iniPath() const;
    // Fails when any non-empty password in passwords appears anywhere in the run's standard output
    // or standard error.
    void verifyNoPassword(const Run &run, const QStringList &passwords);
    // Saves the four fields to the INI file at path as the window does when
    // no secret store answers: the password scrambled in the file.
    void saveFields(const QString &path, const QStringList &fields);
    // Path of name inside the current test's home, which is also the working folder runProgram
    // gives the program.
    QString homeFile(const QString &name) const { return m_homeDir->filePath(name); }

    // Holds the copied program for the whole test run, together with the settings file the copy
    // finds beside itself.
    QTemporaryDir m_programDir;
    // Recreated by init for each test, so the old folder and everything planted in it go away and
    // every test starts from an empty home.
    std::unique_ptr<QTemporaryDir> m_homeDir;
    // Normally the copy in m_programDir; plantedSettingsNeverGetThePassword points it at another
    // copy for one run and then restores it.
    QString m_program;
    // Listens for the whole run; tests change only its responses and clear its request log.
    TestHttpServer m_server;
};

void TestHeadlessCheck::initTestCase()
{
    // Both must succeed before any test can run: the copy needs the folder, and every check needs
    // the server.
    QVERIFY(m_programDir.isValid());
    QVERIFY(m_server.listen());
    // A copy, so that the settings file beside it belongs to the test and
    // never to a build directory somebody works with.
    m_program = m_programDir.filePath(QStringLiteral("zevur-ezaz"));
    // QFile::copy does not overwrite an existing file, so it depends on the temporary folder being
    // new and empty.
    QVERIFY(QFile::copy(QStringLiteral(ZEVUR_PROGRAM), m_program));
}

void TestHeadlessCheck::init()
{
    // Assigning a new object deletes the previous test's home folder together with its contents.
    m_homeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_homeDir->isValid());
    // Earlier tests may have saved or planted a settings file here; without this line, a later
    // check could read their domain and password.
    QFile::remove(iniPath());
    // The default page for every test: 500 MB in the current month, behind the standard
    // credentials.
    servePage(Response::page(statisticsPage("500")));
}

Run TestHeadlessCheck::runProgram(QStringList arguments, const QByteArray &input,
                                  const QString &locale)
{
    // Puts the test server's host:port in place of the kServer marker wherever it appears in an
    // argument.
    arguments.replaceInStrings(kServer, m_server.authority());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a display the program cannot open a window. Without proxy variables it connects
    // directly unless its own stored proxy says otherwise, and without LANG or LANGUAGE only the
    // LC_ALL set below chooses the locale.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "http_proxy",
                             "HTTP_PROXY", "all_proxy", "ALL_PROXY", "LANG", "LANGUAGE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const QString home = m_homeDir->path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // Points the runtime folder into the throw-away home, so nothing the program creates there
    // outlives the test.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // No session bus: the real secret store is out of reach, as under cron.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    // The locale decides the number format of the readable part of the status line, for example
    // "912,5" under de_DE.UTF-8 and "900.5" under C.UTF-8; the performance data is checked to keep
    // the point either way.
    environment.insert(QStringLiteral("LC_ALL"), locale);

    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative paths such as "--ini zweite.ini" resolve against this folder, which is the test's
    // home.
    process.setWorkingDirectory(home);
    // The spy is attached before start, so a finish that happens before the wait below still gets
    // counted.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(m_program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    // Closing the write channel gives the program end of input after the bytes, and at once when
    // input is empty, so reading the password line cannot block.
    process.write(input);
    process.closeWriteChannel();
    // Waits in the event loop, so that the test server can answer meanwhile.
    Run run;
    // finished.wait runs the event loop, and that is what lets the in-process test server answer
    // the program's request; a blocking waitForFinished would hang both sides. count() covers a
    // finish already signalled. After 60 s without an end, finished is false.
    run.finished = finished.count() > 0 || finished.wait(60000);
    // Read after the wait, so a run that timed out still reports whatever status and output it had
    // so far.
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void TestHeadlessCheck::servePage(const Response &page)
{
    // Works on a copy, because page arrives as a const reference.
    Response protectedPage = page;
    m_server.setResponse(kPath, protectedPage.withBasicAuth(kLogin.toUtf8(), kPassword.toUtf8()));
}

QString TestHeadlessCheck::iniPath() const
{
    // kIniFileName is also the name the program looks for in its own folder, as
    // plantedSettingsNeverGetThePassword relies on.
    return m_programDir.filePath(kIniFileName);
}

void TestHeadlessCheck::saveFields(const QString &path, const QStringList &fields)
{
    IniStore ini;
    // A secret store that reports itself unavailable, so the password has to be saved into the INI
    // file itself, as the window does under cron-like conditions.
    MemorySecretStore noSecretStore;
    noSecretStore.available = false;
    FixedClock clock(4321.5);
    FieldStore store(ini, noSecretStore, clock, path);
    for (int index = 0; index < fields.size(); ++index) {
        // The password field goes through SavePassword and every other index through SaveField;
        // each save must report success.
        QVERIFY(index == PasswordField ? SavePassword(store, fields[index]).saved
                                       : store.SaveField(index, fields[index]).saved);
    }
    // Confirms the file at path holds a non-empty value under key 3 of the section, so a save that
    // went elsewhere or wrote nothing fails here.
    QVERIFY(!ini.ReadIniValue(FieldStore::kSection, QStringLiteral("3"), QString(), path)
                 .isEmpty());
}

void TestHeadlessCheck::verifyNoPassword(const Run &run, const QStringList &passwords)
{
    for (const QString &password : passwords) {
        // An empty password would match every output, since any byte array contains the empty one.
        if (password.isEmpty())
            continue;
        // The message shows the whole output, so a failure shows where the password leaked.
        QVERIFY2(!run.out.contains(password.toUtf8()), run.out.constData());
        QVERIFY2(!run.err.contains(password.toUtf8()), run.err.constData());
    }
}

void TestHeadlessCheck::dispatch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("headless");

    // Only arguments that IsHeadlessCommandLine recognises switch to the check; "-check" with one
    // dash does not match "--check" and keeps the window.
    QTest::newRow("no arguments: window") << QStringList() << false;
    QTest::newRow("autostart: window") << QStringList{QStringLiteral("/AUTOSTART")} << false;
    QTest::newRow("other text: window") << QStringList{QStringLiteral("-check")} << false;
    QTest::newRow("check") << QStringList{QStringLiteral("--check")} << true;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << true;
    // One double-dash argument is enough for headless mode even after /AUTOSTART; an unknown
    // option like this one is then reported by the check rather than opening a window.
    QTest::newRow("unknown option after autostart")
        << QStringList{QStringLiteral("/AUTOSTART"), QStringLiteral("--fenster")} << true;
    // These short options switch to headless mode only as exact arguments: "-w" is headless, while
    // "-w90" and "-v" are listed below as window arguments.
    for (const char *option : {"-w", "-c", "-t", "-h", "-V"})
        QTest::addRow("short option %s", option) << QStringList{QString::fromLatin1(option)} << true;
    // Qt's own window options and other single-dash arguments keep the window.
    for (const QStringList &window :
         {QStringList{"-v", "/AUTOSTART"}, QStringList{"-platform", "offscreen"},
          QStringList{"-style", "fusion"}, QStringList{"-widgetcount"},
          QStringList{"-reverse"}, QStringList{"-title", "x"}, QStringList{"-w90"}}) {
        QTest::addRow("window: %s", qPrintable(window.join(u' '))) << window << false;
    }
}

void TestHeadlessCheck::dispatch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, headless);
    // Tests the dispatch decision alone, without starting a process.
    QCOMPARE(IsHeadlessCommandLine(arguments), headless);
}

void TestHeadlessCheck::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("expected"); // a line of the output

    // Each expected value is one line of the output, so "contains" is enough and the rest of the
    // help text may change freely.
    QTest::newRow("help") << "--help" << QByteArray("  --password-stdin ");
    QTest::newRow("-h: the new options too") << "-h" << QByteArray("  --on-projection ");
    // The version line must equal the text built from VersionText(256), including the final line
    // feed.
    QTest::newRow("-V") << "-V" << (QStringLiteral("Zevur-Ezaz") + VersionText(256) + u'\n').toUtf8();
    QTest::newRow("version: as in the About dialog")
        << "--version" << (QStringLiteral("Zevur-Ezaz") + VersionText(256) + u'\n').toUtf8();
}

void TestHeadlessCheck::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, expected);
    const Run run = runProgram({option});
    QVERIFY(run.finished);
    // Help and version are plain successes: a normal exit with code 0 and nothing on standard
    // error.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(expected), run.out.constData());
    QCOMPARE(run.err, QByteArray());
}

void TestHeadlessCheck::statusAndListing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // A null page keeps init's default page. "stall" and "trickle" are sentinel values that
    // statusAndListing turns into misbehaving servers.
    QTest::addColumn<QByteArray>("page"); // null: the statistics page with 500 MB
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");

    // The password line as cron would pipe it, ending in a line feed.
    const QByteArray password = kPassword.toUtf8() + '\n';
    const QString c = QStringLiteral("C.UTF-8");
    // Builds a row for the default arguments and the C locale; the expected output is the status
    // line followed by the listing of the served page.
    auto row = [&](const char *name, const QString &limit, const QByteArray &month, int exitCode,
                   const QByteArray &statusLine) {
        QTest::newRow(name) << checkArguments(limit) << password << statisticsPage(month) << c
                            << exitCode << statusLine + '\n' + listingOf(month);
    };
    // Thresholds come from the limit: warning at 90 % (900 of 1000) and critical at 100 % (1000).
    // The performance data reads value;warn;crit;min, and 'used' carries the exact percentage,
    // here 500/1000 = 50 %.
    row("OK", "1000", "500", 0, "TRAFFIC OK - 500 MB von 1000 MB (50 %) | traffic=500MB;900;1000;0 'used'=50%;90;100");
    row("OK at 90 %", "1000", "900", 0,
        "TRAFFIC OK - 900 MB von 1000 MB (90 %) | traffic=900MB;900;1000;0 'used'=90%;90;100");
    // 900.5 is above the warning threshold of 900, so code 1. The readable percent shows 90 while
    // 'used' keeps 90.05.
    row("WARNING just above 90 %", "1000", "900,5", 1,
        "TRAFFIC WARNING - 900.5 MB von 1000 MB (90 %) | traffic=900.5MB;900;1000;0 'used'=90.05%;90;100");
    // Exactly at the limit is still WARNING; CRITICAL needs a value above the critical threshold,
    // as the next row shows.
    row("WARNING at the limit", "1000", "1.000", 1,
        "TRAFFIC WARNING - 1000 MB von 1000 MB (100 %) | traffic=1000MB;900;1000;0 'used'=100%;90;100");
    row("CRITICAL above the limit", "1000", "1.000,5", 2,
        "TRAFFIC CRITICAL - 1000.5 MB von 1000 MB (100 %) | traffic=1000.5MB;900;1000;0 'used'=100.05%;90;100");
    // Blanks inside the limit are skipped, so "1 000" becomes 1000 and 950 MB lands in the
    // 900–1000 warning band.
    row("limit read as the field: 1 000", "1 000", "950", 1,
        "TRAFFIC WARNING - 950 MB von 1000 MB (95 %) | traffic=950MB;900;1000;0 'used'=95%;90;100");
    // The warning threshold 0.9 × 0.5 = 0.45 is printed with a point, and 1 MB of a 0.5 MB limit
    // gives 200 %.
    row("limit 0.5: thresholds in C locale", "0.5", "1", 2,
        "TRAFFIC CRITICAL - 1 MB von 0.5 MB (200 %) | traffic=1MB;0.45;0.5;0 'used'=200%;90;100");
    // An empty limit counts as 0. Any traffic above 0 is then CRITICAL, and both the percent and
    // the 'used' value are left out because the percentage would divide by zero.
    row("empty limit: traffic is CRITICAL, no percent", "", "500", 2,
        "TRAFFIC CRITICAL - 500 MB von 0 MB | traffic=500MB;0;0;0");
    // With limit 0, traffic of 0 is not above the critical threshold of 0, so OK.
    row("empty limit, no traffic: OK", "", "0", 0,
        "TRAFFIC OK - 0 MB von 0 MB | traffic=0MB;0;0;0");
    // No range can judge it: the page is wrong.
    QTest::newRow("negative current month: UNKNOWN")
        << checkArguments(QStringLiteral("1000")) << password << statisticsPage("-500") << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Der Traffic des laufenden Monats ist negativ (-500 MB) "
                      "und kann nicht bewertet werden\n");

    // Only the readable part follows the German locale ("912,5", 912.5/1000 gives 91 %); the
    // performance data keeps "912.5" and 91.25 so that monitoring tools can parse it.
    QTest::newRow("German locale: human part only")
        << checkArguments(QStringLiteral("1000")) << password << statisticsPage("912,5")
        << QStringLiteral("de_DE.UTF-8") << 1
        << "TRAFFIC WARNING - 912,5 MB von 1000 MB (91 %) | traffic=912.5MB;900;1000;0 'used'=91.25%;90;100\n"
               + listingOf("912,5");

    // Page-related failures share this prefix; the part in parentheses names the cause, such as
    // the HTTP status or the connection error.
    const QByteArray notEvaluable = "TRAFFIC UNKNOWN - Daten können nicht ausgewertet werden";
    // Null page: the default page is served, but with the wrong password the server answers 401,
    // which appears in the reason.
    QTest::newRow("wrong password")
        << checkArguments(QStringLiteral("1000")) << kWrongPassword.toUtf8() << QByteArray() << c
        << 3 << notEvaluable + " (401: Der Server antwortet mit dem HTTP-Status 401)\n";
    // A page that can be fetched but has no statistics table gets the bare reason, without
    // parentheses.
    QTest::newRow("page without a table")
        << checkArguments(QStringLiteral("1000")) << password
        << QByteArray("<html><body>Traffic-Auswertung: bitte anmelden</body></html>") << c << 3
        << notEvaluable + "\n";
    // The same check, aimed at a loopback port where nobody listens.
    QStringList refused = checkArguments(QStringLiteral("1000"));
    refused.replaceInStrings(kServer, closedPortDomain());
    QTest::newRow("nobody listening") << refused << password << QByteArray() << c << 3
                                      << notEvaluable + " (3: Der Server hat die Verbindung abgelehnt)\n";
    QStringList withoutLogin = checkArguments(QStringLiteral("1000"));
    // Removes "--login" and its value, elements 3 and 4 of checkArguments.
    withoutLogin.remove(3, 2);
    QTest::newRow("incomplete settings: no login")
        << withoutLogin << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Einstellungen unvollständig (es fehlt: Login)\n");
    // An empty first line counts as a missing password, not as an empty one to send.
    QTest::newRow("incomplete settings: empty password line")
        << checkArguments(QStringLiteral("1000")) << QByteArray("\n") << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Einstellungen unvollständig (es fehlt: Passwort)\n");
    // The reason names only the option, never its value, and verifyNoPassword in statusAndListing
    // confirms the password is echoed nowhere.
    QTest::newRow("unknown option with the password as value")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--password=") + kPassword)
        << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Unbekannte Option: --password\n");
    // The position counts from 1, so the stray password after "--check" is argument 2, and it is
    // not quoted back.
    QTest::newRow("stray argument, e.g. a password")
        << QStringList{QStringLiteral("--check"), kPassword} << QByteArray() << QByteArray() << c
        << 3
        << QByteArray("TRAFFIC UNKNOWN - Unerwartetes Argument an Stelle 2: erlaubt sind nur "
                      "Optionen\n");
    // "bald" is no whole number; the range in the message is what the option accepts.
    QTest::newRow("bad time-out")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--timeout=bald")) << password
        << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - --timeout braucht eine ganze Zahl von Sekunden zwischen 1 "
                      "und 2147483\n");
    // Check options without "--check" are still headless, per dispatch_data, but they are refused
    // with UNKNOWN.
    QTest::newRow("option without --check")
        << QStringList{QStringLiteral("--limit"), QStringLiteral("5")} << QByteArray()
        << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Die Optionen gelten nur zusammen mit --check\n");
    // With stallAfter 0 the served page sends no answer, so the one-second limit expires while
    // waiting for the response.
    QTest::newRow("silent server: --timeout")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--timeout")
                                                    << QStringLiteral("1"))
        << password << QByteArray("stall") << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Zeitlimit von 1 s überschritten (beim Warten auf die "
                      "Antwort)\n");
    // A byte every 0.7 s never lets the server fall silent for 2 s.
    QTest::newRow("trickling server: --timeout limits the whole check")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--timeout=2"))
        << password << QByteArray("trickle") << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Zeitlimit von 2 s überschritten (beim Empfang der "
                      "Daten)\n");
    // --failure-state: what a failing site reports; the check's own
    // trouble stays UNKNOWN whatever is chosen.
    const QStringList failingAs = {QStringLiteral("--failure-state"), QStringLiteral("critical")};
    // --failure-state applies to failures of the site itself, here a refused connection, and turns
    // UNKNOWN into its chosen state and exit code.
    QTest::newRow("failure state: refused connection is CRITICAL")
        << refused + failingAs << password << QByteArray() << c << 2
        << QByteArray("TRAFFIC CRITICAL - Daten können nicht ausgewertet werden (3: Der Server "
                      "hat die Verbindung abgelehnt)\n");
    QTest::newRow("failure state: refused login, attached value")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--failure-state=WARNING"))
        << kWrongPassword.toUtf8() << QByteArray() << c << 1
        << QByteArray("TRAFFIC WARNING - Daten können nicht ausgewertet werden (401: Der Server "
                      "antwortet mit dem HTTP-Status 401)\n");
    QTest::newRow("failure state: page without a table")
        << checkArguments(QStringLiteral("1000")) + failingAs << password
        << QByteArray("<html><body>Traffic-Auswertung: bitte anmelden</body></html>") << c << 2
        << QByteArray("TRAFFIC CRITICAL - Daten können nicht ausgewertet werden\n");
    // The name is matched without regard to case ("Ok"), and even OK with exit 0 can be chosen for
    // a time-out.
    QTest::newRow("failure state: time-out may even be OK")
        << (checkArguments(QStringLiteral("1000"))
            << QStringLiteral("--timeout=1") << QStringLiteral("--failure-state") << QStringLiteral("Ok"))
        << password << QByteArray("stall") << c << 0
        << QByteArray("TRAFFIC OK - Zeitlimit von 1 s überschritten (beim Warten auf die "
                      "Antwort)\n");
    // Compact JSON with the keys in sorted order (reason, status, version) and no monitoring
    // figures, since nothing was read.
    QTest::newRow("failure state: JSON names it")
        << (refused + failingAs << QStringLiteral("--json")) << password << QByteArray() << c << 2
        << "{\"reason\":\"Daten können nicht ausgewertet werden (3: Der Server hat die Verbindung "
           "abgelehnt)\",\"status\":\"CRITICAL\",\"version\":\"" + CheckVersionText().toUtf8()
               + "\"}\n";
    // The failure state changes nothing when the page can be evaluated: the 500 MB page still
    // gives OK.
    QTest::newRow("failure state: a page that evaluates is not touched")
        << checkArguments(QStringLiteral("1000")) + failingAs << password << QByteArray() << c << 0
        << "TRAFFIC OK - 500 MB von 1000 MB (50 %) | traffic=500MB;900;1000;0 'used'=50%;90;100\n"
               + listingOf("500");
    // Missing settings are the check's own problem, so the chosen failure state does not apply.
    QTest::newRow("failure state: incomplete settings stay UNKNOWN")
        << withoutLogin + failingAs << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Einstellungen unvollständig (es fehlt: Login)\n");
    // Even with a failing site and a chosen failure state, a Prometheus file that cannot be
    // written makes the result UNKNOWN.
    QTest::newRow("failure state: unwritable Prometheus file stays UNKNOWN")
        << (refused + failingAs << QStringLiteral("--prometheus")
                                << QStringLiteral("/nonexistent/zevur.prom"))
        << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - Die Prometheus-Datei kann nicht geschrieben werden "
                      "(No such file or directory)\n");
    QTest::newRow("failure state: unknown name")
        << (checkArguments(QStringLiteral("1000")) << QStringLiteral("--failure-state=FATAL"))
        << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - --failure-state braucht OK, WARNING, CRITICAL oder "
                      "UNKNOWN\n");
    // The listing of accepted and refused forms is in limitOption_data.
    QTest::newRow("--limit that is no number")
        << checkArguments(QStringLiteral("abc")) << password << QByteArray() << c << 3
        << QByteArray("TRAFFIC UNKNOWN - --limit braucht eine Zahl von MB aus Ziffern, mit \".\" "
                      "vor Nachkommastellen (etwa 1000, 1 000 oder 1500.5)\n");
    // ESC and BEL in the cells become U+FFFD, the bar becomes U+00A6 (so the single "|" before the
    // performance data stays the only one), and the label is lower-cased like any other, giving
    // "titel".
    QTest::newRow("page text with escape sequences and bars")
        << checkArguments(QStringLiteral("1000")) << password
        << QByteArray("<table><tr><th>Traffic-Auswertung</th></tr><tr><th>Monat</th></tr>"
                      "<tr><td>\x1b]0;Titel\x07Mai|2024</td><td>500</td><td>a\x1b[31mb</td></tr>"
                      "</table>")
        << c << 0
        << QByteArray("TRAFFIC OK - 500 MB von 1000 MB (50 %) | traffic=500MB;900;1000;0 'used'=50%;90;100\n"
                      "\xef\xbf\xbd]0;titel\xef\xbf\xbdmai\xc2\xa6" "2024 500 "
                      "a\xef\xbf\xbd[31mb\r\n");
}

void TestHeadlessCheck::statusAndListing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, page);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    // The sentinels become misbehaving responses of the default page; a real page is served as it
    // is, and null keeps init's page.
    if (page == "stall") {
        Response silent = Response::page(statisticsPage("500"));
        silent.stallAfter = 0;
        servePage(silent);
    } else if (page == "trickle") {
        Response trickling = Response::page(statisticsPage("500"));
        trickling.trickleMs = 700;
        servePage(trickling);
    } else if (!page.isNull()) {
        // Served through servePage, so the row's page needs the standard credentials too.
        servePage(Response::page(page));
    }

    const Run run = runProgram(arguments, input, locale);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    // Output is compared before the exit code, so a failing row shows the text that explains the
    // code.
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
    // Covers the wrong password too, which some rows send on purpose.
    verifyNoPassword(run, {kPassword, kWrongPassword});
}

// The first line of the standard input is the password, sent as the very
// bytes read; a line that cannot be sent so is refused before any request.
void TestHeadlessCheck::passwordFromStdin_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("password"); // what the server must receive; null: refused
    QTest::addColumn<QByteArray>("reason");   // the UNKNOWN line when refused

    // The longest accepted line. The refusal text names 4096 bytes, and the rows check the exact
    // boundary through kMaxPasswordBytes.
    const QByteArray longest(kMaxPasswordBytes, 'p');
    QTest::newRow("line feed") << QByteArray("Geheim-7731\n") << QByteArray("Geheim-7731")
                               << QByteArray();
    QTest::newRow("CR LF") << QByteArray("Geheim-7731\r\n") << QByteArray("Geheim-7731")
                           << QByteArray();
    QTest::newRow("no line end, only the first line")
        << QByteArray("Geheim-7731\nzweite Zeile\n") << QByteArray("Geheim-7731") << QByteArray();
    QTest::newRow("UTF-8 goes out byte for byte")
        << QByteArray("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\n")
        << QByteArray("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac") << QByteArray();
    // The line end is not counted towards the length: the full-length line plus CR LF is still
    // accepted.
    QTest::newRow("longest line, CR LF") << longest + "\r\n" << longest << QByteArray();
    QTest::newRow("longest line without line end") << longest << longest << QByteArray();

    const QByteArray tooLong = "TRAFFIC UNKNOWN - Die Passwortzeile der Standardeingabe ist länger "
                               "als 4096 Bytes\n";
    // One more byte than the maximum before the line feed is refused before any request.
    QTest::newRow("one byte too long") << longest + "p\n" << QByteArray() << tooLong;
    // 4 MiB without a line feed: a line of any length beyond the maximum gets the same refusal.
    QTest::newRow("far too long, no line end")
        << QByteArray(4 * 1024 * 1024, 'p') << QByteArray() << tooLong;
    // The explicit length 13 keeps the bytes after the NUL, which a plain literal would cut off.
    QTest::newRow("NUL inside")
        << QByteArray("Geheim\0-7731\n", 13) << QByteArray()
        << QByteArray("TRAFFIC UNKNOWN - Die Passwortzeile der Standardeingabe enthält ein "
                      "Nullzeichen\n");
    // ü and ß as single Latin-1 bytes are invalid UTF-8 and are refused rather than converted.
    QTest::newRow("Latin-1, not UTF-8")
        << QByteArray("Gr\xfc\xdf\n") << QByteArray()
        << QByteArray("TRAFFIC UNKNOWN - Die Passwortzeile der Standardeingabe ist kein gültiges "
                      "UTF-8\n");
}

void TestHeadlessCheck::passwordFromStdin()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, reason);
    Response page = Response::page(statisticsPage("500"));
    // The server accepts only the exact bytes the row expects, so a password changed in any way (a
    // stray CR, re-encoding) fails authentication and misses "TRAFFIC OK".
    m_server.setResponse(kPath, page.withBasicAuth(kLogin.toUtf8(), password));
    // Clears requests left by earlier tests, so the count of zero for refused lines counts this
    // run only.
    m_server.clearRequests();

    const Run run = runProgram(checkArguments(QStringLiteral("1000")), input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    if (password.isNull()) {
        QCOMPARE(run.out, reason);
        QCOMPARE(run.exitCode, 3);
        // Refusal happens before any connection, so the server never saw the page requested.
        QCOMPARE(m_server.requestCount(kPath), 0);
        return;
    }
    QVERIFY2(run.out.startsWith("TRAFFIC OK - "), run.out.constData());
    QCOMPARE(run.exitCode, 0);
    // The last request carries the password as sent, which must equal the expected bytes exactly.
    QCOMPARE(m_server.requests().constLast().password, password);
}

void TestHeadlessCheck::limitOption_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("whole number") << "1000" << true;
    // The surrounding blanks are accepted here and, as limitOption checks, kept in the parsed
    // value.
    QTest::newRow("blanks as the field skips them") << " 1 000 " << true;
    QTest::newRow("decimal point") << "1500.5" << true;
    QTest::newRow("only a fraction") << ".5" << true;
    // An empty limit is accepted and means 0, as in the "empty limit" rows of statusAndListing.
    QTest::newRow("empty: 0, as the field") << "" << true;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("hexadecimal") << "0x10" << false;
    QTest::newRow("exponent") << "1e3" << false;
    // Only the point separates decimals, so "1,5" is refused in every locale.
    QTest::newRow("German decimal comma") << "1,5" << false;
    QTest::newRow("two points") << "1.000.000" << false;
    QTest::newRow("point alone") << "." << false;
    QTest::newRow("sign") << "-5" << false;
    QTest::newRow("unit after the number") << "1000MB" << false;
    // Only plain spaces may separate digit groups; a tab is refused.
    QTest::newRow("tab") << "1\t000" << false;
}

void TestHeadlessCheck::limitOption()
{
    QFETCH(QString, limit);
    QFETCH(bool, accepted);
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--check"), QStringLiteral("--limit"), limit},
          QStringList{QStringLiteral("--check"), QStringLiteral("--limit=") + limit}}) {
        // Parses the arguments directly, both as separate "--limit" and value and as the attached
        // "--limit=" form; the two must agree.
        const ParsedCheckArguments parsed = ParseCheckArguments(arguments);
        QCOMPARE(parsed.error.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(parsed.options.limit, std::optional<QString>(limit));
        else
            QVERIFY2(parsed.error.startsWith(QStringLiteral("--limit ")), qPrintable(parsed.error));
    }
}

// Page text reaches terminals and monitoring systems: it must not steer the
// terminal nor start performance data.
void TestHeadlessCheck::pageTextInTextReport_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("shown");

    // Each forbidden character turns into one U+FFFD, while the text around it stays in place.
    const QString bad = QString(QChar::ReplacementCharacter);
    QTest::newRow("plain text with umlauts") << "märz 2024" << "märz 2024";
    QTest::newRow("window title (OSC, BEL)") << "\x1b]0;x\x07jan" << bad + "]0;x" + bad + "jan";
    QTest::newRow("colour (CSI)") << "\x1b[31mjan" << bad + "[31mjan";
    QTest::newRow("link (OSC 8, ST)")
        << "\x1b]8;;http://x\x1b\\jan" << bad + "]8;;http://x" + bad + "\\jan";
    QTest::newRow("C1 CSI and DEL")
        << QStringLiteral("\u009b2J\u007fjan") << bad + "2J" + bad + "jan";
    // CR, LF and VT each become a replacement character, so page text cannot start new lines in
    // the report.
    QTest::newRow("line breaks forging lines") << "jan\r\nfeb\v" << "jan" + bad + bad + "feb" + bad;
    QTest::newRow("NUL") << QString(QChar(0)) + "jan" << bad + "jan";
    // The bar becomes U+00A6, so that no page text can open the performance data section of the
    // status line.
    QTest::newRow("bar, performance data in Nagios") << "a|b=1" << QStringLiteral("a\u00a6b=1");
    // U+00A0 is a visible-width space, not a control character, and passes unchanged.
    QTest::newRow("no-break space stays")
        << QStringLiteral("\u00a0jan") << QStringLiteral("\u00a0jan");
}

void TestHeadlessCheck::pageTextInTextReport()
{
    QFETCH(QString, cell);
    QFETCH(QString, shown);
    // Checks the cleaning function on its own before checking it inside the reports.
    QCOMPARE(TerminalSafeText(cell), shown);

    StatisticsResult result;
    result.ok = true;
    result.limit = 1000;
    // The dirty cell sits in several positions of two months, so every part of a listing line has
    // to pass through the cleaning.
    result.months = {{cell, QStringLiteral("1"), cell, 1}, {QStringLiteral("jan"), cell, cell, 2}};
    result.currentTraffic = 2;
    const QString report = QString::fromUtf8(TextReport(result));
    // After cleaning, the only bar left is the one TextReport puts before the performance data.
    QCOMPARE(report.count(u'|'), 1); // the separator of the performance data only
    // Everything after the first line is the listing: each month's three text parts are cleaned
    // and joined by spaces, and each line ends with CR LF.
    QCOMPARE(report.section(u'\n', 1),
             shown + " 1 " + shown + "\r\njan " + shown + u' ' + shown + "\r\n");

    // JSON escapes on its own and keeps the page text as it is.
    const QJsonObject json = QJsonDocument::fromJson(JsonReport(result)).object();
    // In the JSON report the label is the untouched cell, since the JSON encoding itself escapes
    // control characters.
    QCOMPARE(json.value(QStringLiteral("months")).toArray().at(0).toObject().value(
                 QStringLiteral("label")).toString(),
             cell);
}

void TestHeadlessCheck::json_data()
{
    QTest::addColumn<QByteArray>("month");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QJsonValue>("percent");

    // 912 of 1000 is above the 900 warning threshold; the JSON percent is the whole number 91.
    QTest::newRow("WARNING") << QByteArray("912") << "1000" << kPassword << 1 << "WARNING"
                             << QJsonValue(91);
    // Without a limit the JSON carries percent as null instead of leaving it out.
    QTest::newRow("no limit: percent null")
        << QByteArray("912") << "" << kPassword << 2 << "CRITICAL" << QJsonValue(QJsonValue::Null);
    QTest::newRow("UNKNOWN with its reason")
        << QByteArray("912") << "1000" << kWrongPassword << 3 << "UNKNOWN" << QJsonValue();
}

void TestHeadlessCheck::json()
{
    QFETCH(QByteArray, month);
    QFETCH(QString, limit);
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    QFETCH(QJsonValue, percent);
    servePage(Response::page(statisticsPage(month)));

    // Same command line as the text check, with --json added; the password line ends in a line
    // feed.
    const Run run = runProgram(checkArguments(limit) << QStringLiteral("--json"),
                               password.toUtf8() + '\n');
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // The whole report must be a single line ending in a line feed, as the status line is in text
    // mode.
    QVERIFY2(run.out.endsWith('\n') && run.out.count('\n') == 1, run.out.constData());
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(report.value(QStringLiteral("status")).toString(), status);
    verifyNoPassword(run, {kPassword, kWrongPassword});
    // An UNKNOWN report holds the reason and no figures, so the checks below would not apply.
    if (status == QStringLiteral("UNKNOWN")) {
        QVERIFY(report.value(QStringLiteral("reason")).toString().startsWith(
            QStringLiteral("Daten können nicht ausgewertet werden")));
        return;
    }
    // The months come oldest first with their numeric values, German notation already converted
    // ("1.234,5" becomes 1234.5).
    const QJsonArray expectedMonths{
        QJsonObject{{QStringLiteral("label"), QStringLiteral("april 2024")},
                    {QStringLiteral("value"), 1234.5}},
        QJsonObject{{QStringLiteral("label"), QStringLiteral("mai 2024")},
                    {QStringLiteral("value"), 912}},
    };
    QCOMPARE(report.value(QStringLiteral("months")).toArray(), expectedMonths);
    // An empty limit appears as 0 in JSON, as it does in the text status line.
    QCOMPARE(report.value(QStringLiteral("limit")).toDouble(), limit.isEmpty() ? 0.0 : 1000.0);
    QCOMPARE(report.value(QStringLiteral("current")).toDouble(), 912.0);
    QCOMPARE(report.value(QStringLiteral("percent")), percent);
}

void TestHeadlessCheck::storedSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("statusLine");

    // With only --check, the domain, limit, login and password all come from the file saved beside
    // the program. 912 of the stored 1000 is WARNING.
    QTest::newRow("stored settings only")
        << QStringList{QStringLiteral("--check")} << QByteArray() << 1
        << QByteArray("TRAFFIC WARNING - 912 MB von 1000 MB (91 %) | traffic=912MB;900;1000;0 'used'=91.2%;90;100");
    // The option wins over the stored 1000. 912/2000 is 45.6 %, which the readable percent shows
    // as 45: it is cut off, not rounded.
    QTest::newRow("--limit replaces the stored limit")
        << QStringList{QStringLiteral("--check"), QStringLiteral("--limit=2000")} << QByteArray()
        << 0
        << QByteArray("TRAFFIC OK - 912 MB von 2000 MB (45 %) | traffic=912MB;1800;2000;0 'used'=45.6%;90;100");
    // The stdin password, here the wrong one, replaces the stored one, and the server's 401 shows
    // it was used.
    QTest::newRow("--password-stdin replaces the stored password")
        << QStringList{QStringLiteral("--check"), QStringLiteral("--password-stdin")}
        << kWrongPassword.toUtf8() << 3
        << QByteArray("TRAFFIC UNKNOWN - Daten können nicht ausgewertet werden (401: Der Server "
                      "antwortet mit dem HTTP-Status 401)");
}

void TestHeadlessCheck::storedSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, statusLine);
    servePage(Response::page(statisticsPage("912")));
    // Saved as the window saves them when no secret store answers: the
    // password scrambled in the file beside the program.
    saveFields(iniPath(), {m_server.authority(), QStringLiteral("1000"), kLogin, kPassword});

    const Run run = runProgram(arguments, input);
    QVERIFY(run.finished);
    // Compares only the first line; the listing after it is covered by statusAndListing.
    QCOMPARE(run.out.left(run.out.indexOf('\n')), statusLine);
    QCOMPARE(run.exitCode, exitCode);
    verifyNoPassword(run, {kPassword, kWrongPassword});
}

void TestHeadlessCheck::storedProxy_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<bool>("throughProxy");

    // With LAN on, the stored proxy is used and its log holds the page URL.
    QTest::newRow("proxy and LAN on: through the proxy") << QStringLiteral("1") << true;
    // The window unchecks the proxy box while LAN is off; so does the check.
    QTest::newRow("proxy on, LAN off: direct") << QStringLiteral("0") << false;
}

// The check goes the way the window's would: through the stored proxy.
void TestHeadlessCheck::storedProxy()
{
    QFETCH(QString, lan);
    QFETCH(bool, throughProxy);
    // A local proxy that records the URLs it is asked for; it must be listening before its port
    // goes into the settings.
    TestHttpProxy proxy;
    QVERIFY(proxy.listen());
    // The per-user store as the program keeps it on Linux.
    QVERIFY(QDir(m_homeDir->path()).mkpath(QStringLiteral(".config/Zezovi-Vozaz")));
    QFile store(m_homeDir->filePath(QStringLiteral(".config/Zezovi-Vozaz/Zevur-Ezaz.conf")));
    QVERIFY(store.open(QIODevice::WriteOnly));
    // Per-user settings with the proxy switched on and pointing at the test proxy; only the LAN
    // value differs between rows.
    store.write("[General]\nUseProxy=1\nLAN=" + lan.toUtf8() + "\nProxyName=127.0.0.1\nProxyPort="
                + QByteArray::number(proxy.port()) + "\n");
    store.close();

    // The password is written without a line end, which passwordFromStdin shows is accepted.
    const Run run = runProgram(checkArguments(QStringLiteral("1000")), kPassword.toUtf8());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QByteArray target = "http://" + m_server.authority().toUtf8() + kPath;
    // Going through a proxy, the program asks for the absolute URL of the page, which is what the
    // proxy records as its target.
    QCOMPARE(proxy.targets().contains(target), throughProxy);
    // In the direct row the proxy must have seen no request at all.
    QCOMPARE(proxy.targets().isEmpty(), !throughProxy);
}

// One host watches two sites, each with its own settings file: its own
// server, login, password and limit, and its own Prometheus file.
void TestHeadlessCheck::twoSitesByIniFile()
{
    // The program's own file names a site where nobody listens: a check
    // that read it instead of --ini would fail.
    saveFields(iniPath(), {closedPortDomain(), QStringLiteral("1000"), kLogin, kPassword});
    servePage(Response::page(statisticsPage("912")));
    TestHttpServer otherServer;
    QVERIFY(otherServer.listen());
    const QByteArray otherLogin = "zweiter";
    const QByteArray otherPassword = "Anders-4242";
    Response otherPage = Response::page(statisticsPage("300"));
    // The second server accepts only its own login and password, so each site's check only passes
    // with credentials from its own file.
    otherServer.setResponse(kPath, otherPage.withBasicAuth(otherLogin, otherPassword));
    saveFields(homeFile(QStringLiteral("sites/erste.ini")),
               {m_server.authority(), QStringLiteral("1000"), kLogin, kPassword});
    saveFields(homeFile(QStringLiteral("zweite.ini")),
               {otherServer.authority(), QStringLiteral("2000"), QString::fromUtf8(otherLogin),
                QString::fromUtf8(otherPassword)});

    // Expected results for each site: the first file is named by an absolute path, the second by a
    // name relative to the working folder.
    const struct {
        QString ini; // the second relative to the working folder
        QString authority;
        int exitCode;
        QByteArray statusLine;
        // The current month in bytes as the Prometheus file shows it: 912 MB becomes 912000000,
        // counting a MB as 10^6 bytes.
        QByteArray currentBytes;
    } sites[] = {
        {homeFile(QStringLiteral("sites/erste.ini")), m_server.authority(), 1,
         "TRAFFIC WARNING - 912 MB von 1000 MB (91 %) | traffic=912MB;900;1000;0 'used'=91.2%;90;100", "912000000"},
        {QStringLiteral("zweite.ini"), otherServer.authority(), 0,
         "TRAFFIC OK - 300 MB von 2000 MB (15 %) | traffic=300MB;1800;2000;0 'used'=15%;90;100", "300000000"},
    };
    for (const auto &site : sites) {
        // Each site gets its own file, named after its port.
        const QString prometheus = homeFile(site.authority.section(u':', 1) + ".prom");
        const Run run = runProgram({QStringLiteral("--check"), QStringLiteral("--ini"), site.ini,
                                    QStringLiteral("--prometheus"), prometheus});
        QVERIFY(run.finished);
        QCOMPARE(run.out.left(run.out.indexOf('\n')), site.statusLine);
        QCOMPARE(run.exitCode, site.exitCode);
        // Neither password may appear in any run.
        verifyNoPassword(run, {kPassword, QString::fromUtf8(otherPassword)});

        QFile file(prometheus);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QByteArray labels = "{site=\"" + site.authority.toUtf8() + "\"}";
        // The traffic metric carries only the site label, and the value is the whole number of
        // bytes.
        QVERIFY2(text.contains("\nzevur_ezaz_current_month_traffic_bytes" + labels + ' '
                               + site.currentBytes + '\n'),
                 text.constData());
        QVERIFY2(text.contains("\nzevur_ezaz_check_success" + labels + " 1\n"), text.constData());
        // Counts label sets: labels.chopped(1) drops the closing brace, so label sets with more
        // labels after site still count, and any site label naming another site makes the two
        // counts differ.
        QCOMPARE(text.count("{site="), text.count(labels.chopped(1)));
        // The file must pass promtool's metric check without any reported problem.
        QCOMPARE(PromtoolProblems(text), QByteArray());
    }
}

void TestHeadlessCheck::unusableIniFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("out");

    const QByteArray unknown = "TRAFFIC UNKNOWN - Die Einstellungsdatei von --ini ";
    QTest::newRow("missing") << "missing" << unknown + "fehlt\n";
    QTest::newRow("a folder") << "folder" << unknown + "ist keine Datei\n";
    QTest::newRow("a FIFO") << "fifo" << unknown + "ist keine Datei\n";
    QTest::newRow("a link to a settings file") << "link" << unknown + "ist eine symbolische Verknüpfung\n";
    // The limit in the message equals IniStore::kMaxFileBytes, which the "huge" file exceeds by
    // one byte.
    QTest::newRow("above 1 MiB") << "huge" << unknown + "ist größer als 1048576 Bytes\n";
    QTest::newRow("another user's") << "other" << unknown + "gehört einem anderen Benutzer\n";
}

// A typing error in --ini never creates a file nor falls back to the
// program's own settings; a file that is no plain file of the user's is
// refused, and none of them holds the check up.
void TestHeadlessCheck::unusableIniFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, out);
    m_server.clearRequests();
    // A valid settings file beside the program: if a broken --ini file were ever replaced by it,
    // the server would see a request, and that is checked below.
    saveFields(iniPath(), {m_server.authority(), QStringLiteral("1000"), kLogin, kPassword});
    QVERIFY(QDir(m_homeDir->path()).mkdir(QStringLiteral("sites")));
    // For "folder", --ini names the folder itself; every other kind names a file inside it.
    const QString name = kind == u"folder" ? QStringLiteral("sites") : QStringLiteral("sites/www.ini");
    const QString file = homeFile(name);
    if (kind == u"fifo") {
        // A FIFO would block an ordinary open until a writer appeared; the program must refuse it
        // rather than wait.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == u"link") {
        // The link points at a perfectly good settings file, and it is still refused because it is
        // a link.
        QVERIFY(QFile::link(iniPath(), file));
    } else if (kind == u"huge") {
        QFile huge(file);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // The file's size, one byte over the limit, is enough; its content is never read.
        QVERIFY(huge.resize(IniStore::kMaxFileBytes + 1));
    } else if (kind == u"other") {
        // Only root can hand a file to another user, so without root this row is skipped.
        if (!OtherUser::available())
            QSKIP("only root can give a file to another user");
        saveFields(file, {m_server.authority(), QStringLiteral("1000"), kLogin, kPassword});
        QVERIFY(OtherUser::giveToNobody(file));
    }

    // The short time-out ends the run early if anything does wait, and it is set with the short
    // "-t" form.
    const Run run = runProgram({QStringLiteral("--check"), QStringLiteral("--ini"), name,
                                QStringLiteral("-t"), QStringLiteral("3")});
    QVERIFY(run.finished);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, 3);
    // QDir::Files lists plain files only, so the "sites" folder does not count, but any file the
    // program created in the home would.
    QCOMPARE(QDir(m_homeDir->path()).entryList(QDir::Files), QStringList());
    // No kind of unusable file leads to a request.
    QCOMPARE(m_server.requests().size(), 0);
}

// The program's own settings files are FIFOs: the one beside the program
// does not count, the user's is left alone with a word on standard error,
// and the check ends at once.
void TestHeadlessCheck::ownSettingsFileIsFifo()
{
    const QString userFile = m_homeDir->filePath(QStringLiteral(".config/Zezovi-Vozaz/") + kIniFileName);
    // Creates the per-user settings folder, so the FIFO can sit exactly where the program looks
    // for its file.
    QVERIFY(QDir().mkpath(QFileInfo(userFile).path()));
    // Both places where the program looks for its own settings hold a FIFO.
    for (const QString &file : {iniPath(), userFile})
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);

    const Run run = runProgram({QStringLiteral("--check"), QStringLiteral("--password-stdin"),
                                QStringLiteral("-t"), QStringLiteral("3")},
                               kPassword.toUtf8());
    // Removed before any check can end the test, so the FIFO does not outlive a failed check.
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(run.finished);
    // Neither file was read, so only what the options give is known: the password, but no domain
    // and no login.
    QCOMPARE(run.out, QByteArray("TRAFFIC UNKNOWN - Einstellungen unvollständig (es fehlt: "
                                 "Domain-Name, Login)\n"));
    // The user's own file is named on standard error; the one beside the program is skipped
    // without a message.
    QVERIFY2(run.err.contains(
                 ("Die Einstellungsdatei ist keine Datei und bleibt unbenutzt: " + userFile + "\n")
                     .toUtf8()),
             run.err.constData());
    QCOMPARE(run.exitCode, 3);
}

// Another user, nobody, plants settings naming a site of theirs in a folder
// that everyone may write to: a link to a file of the user's whose content
// they chose (a download), or a file of their own put in place of the
// user's. The password never goes to their site.
void TestHeadlessCheck::plantedSettingsNeverGetThePassword_data()
{
    // With --ini the row names the file; otherwise the portable copy looks for kIniFileName in its
    // own folder.
    QTest::addColumn<bool>("iniOption"); // --ini names the file, or the copy's own
    QTest::addColumn<QString>("plant");  // "link", "swap"
    QTest::addColumn<QByteArray>("out"); // the status line; empty: the user's site is checked

    // The portable copy ignores a file in a folder open to others, so an empty expected line means
    // the user's own settings are checked.
    QTest::newRow("portable copy, link") << false << "link" << QByteArray();
    QTest::newRow("portable copy, own file") << false << "swap" << QByteArray();
    QTest::newRow("--ini, link")
        << true << "link"
        << QByteArray("TRAFFIC UNKNOWN - Die Einstellungsdatei von --ini ist eine symbolische "
                      "Verknüpfung");
    QTest::newRow("--ini, swapped for their file")
        << true << "swap"
        << QByteArray("TRAFFIC UNKNOWN - Die Einstellungsdatei von --ini gehört einem anderen "
                      "Benutzer");
}

void TestHeadlessCheck::plantedSettingsNeverGetThePassword()
{
    QFETCH(bool, iniOption);
    QFETCH(QString, plant);
    QFETCH(QByteArray, out);
    // Acting as nobody needs root, so without it every row is skipped.
    if (!OtherUser::available())
        QSKIP("only root can act as another user (nobody)");
    // Clears earlier requests, so the check of exactly one request counts only this run.
    m_server.clearRequests();
    TestHttpServer theirs;
    QVERIFY(theirs.listen());
    // The user's own settings, and a download of theirs the other user chose.
    saveFields(m_homeDir->filePath(QStringLiteral(".config/Zezovi-Vozaz/") + kIniFileName),
               {m_server.authority(), QStringLiteral("1000"), kLogin, QStringLiteral("x")});
    const QString download = homeFile(QStringLiteral("download.ini"));
    // A file owned by the user but with the other user's site, like a download whose content
    // someone else chose.
    saveFields(download, {theirs.authority(), QStringLiteral("1000"), kLogin, QStringLiteral("x")});

    QTemporaryDir open;
    QVERIFY(open.isValid());
    // A folder anyone may write to, without the sticky bit, so nobody can remove or replace any
    // file in it.
    QCOMPARE(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QString program = open.filePath(QStringLiteral("zevur-ezaz"));
    QVERIFY(QFile::copy(m_program, program));
    // The file the other user replaces: the --ini name, or the copy's own settings name.
    const QString target = open.filePath(iniOption ? QStringLiteral("www.ini") : kIniFileName);
    // In the --ini rows the user first saves a proper settings file there, and the other user then
    // takes its place.
    if (iniOption)
        saveFields(target, {m_server.authority(), QStringLiteral("1000"), kLogin, QStringLiteral("x")});
    QFile::copy(download, open.filePath(QStringLiteral("vorlage.ini")));
    // Readable by everybody, so nobody can copy it in the swap command.
    QFile::setPermissions(open.filePath(QStringLiteral("vorlage.ini")),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const QString quotedTarget = u'\'' + target + u'\'';
    // "link" swaps the target for a symbolic link to the user's download file; "swap" writes a
    // copy as nobody and renames it over the target, so the file then belongs to nobody.
    const QString command = plant == u"link"
        ? QStringLiteral("rm -f %1 && ln -s '%2' %1").arg(quotedTarget, download)
        : QStringLiteral("cp '%1' '%2.neu' && mv -f '%2.neu' %3")
              .arg(open.filePath(QStringLiteral("vorlage.ini")), target, quotedTarget);
    // The command must succeed as nobody, or the row would not test what it names.
    QCOMPARE(OtherUser::shellAsNobody(command), 0);

    QStringList arguments{QStringLiteral("--check"), QStringLiteral("--password-stdin")};
    if (iniOption)
        arguments << QStringLiteral("--ini") << target;
    // Runs the copy inside the open folder for this one run only, then restores the normal copy
    // for the remaining tests.
    const QString ownProgram = std::exchange(m_program, program);
    const Run run = runProgram(arguments, kPassword.toUtf8());
    m_program = ownProgram;

    QVERIFY(run.finished);
    // Whatever the row, the other user's server never gets a request and so never sees the
    // password.
    QCOMPARE(theirs.requests().size(), 0);
    if (out.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(m_server.requests().size(), 1);
        // The portable copy checks the user's site once and warns on standard error about the open
        // folder; only the first 40 bytes of the message's UTF-8 text are compared.
        QVERIFY2(run.err.contains(kFolderOpenToOthersText.toString().toUtf8().left(40)),
                 run.err.constData());
    } else {
        // With --ini both planted files are refused with UNKNOWN before any request.
        QCOMPARE(run.out, out + '\n');
        QCOMPARE(run.exitCode, 3);
    }
}

void TestHeadlessCheck::processMemoryProtected_data()
{
    QTest::addColumn<bool>("dumpsWanted");
    QTest::newRow("no core dump, no attaching") << false;
    QTest::newRow("dumps asked for") << true;
}

// While the check waits for the page it holds the password. /proc shows a
// process that may not be dumped (nor attached to) as root's; as root the
// program runs as nobody, so that the difference shows.
void TestHeadlessCheck::processMemoryProtected()
{
    QFETCH(bool, dumpsWanted);
    Response stalled = Response::page(statisticsPage("500"));
    stalled.stallAfter = 0;
    // Served without authentication and made to stall, so the program keeps waiting and holds the
    // password while /proc is read.
    m_server.setResponse(kPath, stalled);
    m_server.clearRequests();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("zevur-ezaz"));
    QVERIFY(QFile::copy(m_program, program));
    // A process of its own rather than runProgram, because runProgram waits for the end and here
    // the owner must be read while the program is still waiting.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    if (dumpsWanted)
        environment.insert(QStringLiteral("ZEVUR_EZAZ_CORE_DUMPS"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    // The user the program runs as: the test's own effective user, or nobody when run as root.
    uid_t runner = ::geteuid();
    if (OtherUser::available()) {
        // The folder and the copy in it must belong to nobody, or the program could not be run as
        // nobody.
        QVERIFY(OtherUser::giveToNobody(dir.path()));
        OtherUser::runAsNobody(process);
        runner = OtherUser::kNobody;
    }
    process.start(program, {QStringLiteral("--check"), QStringLiteral("--domain"),
                            m_server.authority(), QStringLiteral("--login"), kLogin,
                            QStringLiteral("--password-stdin"), QStringLiteral("-t"),
                            QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    process.write(kPassword.toUtf8() + '\n');
    process.closeWriteChannel();
    // Once the page is requested, the password has been read and the program is waiting with it in
    // memory.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(kPath), 1, 20000);

    // A process that may not be dumped shows root (0) as the owner of its /proc entry; with
    // ZEVUR_EZAZ_CORE_DUMPS set it shows the user that runs it.
    QCOMPARE(OtherUser::procOwner(process.processId()), dumpsWanted ? runner : uid_t(0));
    // The stalled request would hold the program for up to its 30 s time-out, so it is ended at
    // once.
    process.kill();
    QVERIFY(process.waitForFinished());
}

// A failed check leaves the time of the last success in the file and no
// traffic figures; a file that cannot be written makes the check UNKNOWN.
void TestHeadlessCheck::prometheusFile()
{
    const QString path = homeFile(QStringLiteral("traffic.prom"));
    const QStringList arguments =
        checkArguments(QStringLiteral("1000")) << QStringLiteral("--prometheus") << path;
    // Reads the current file, or gives an empty array if it cannot be opened.
    auto written = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    const Run succeeded = runProgram(arguments, kPassword.toUtf8());
    QVERIFY(succeeded.finished);
    QCOMPARE(succeeded.exitCode, 0);
    // The first, successful run must leave a last-success time for this site in the file.
    const std::optional<qint64> lastSuccess = LastSuccessIn(written(), m_server.authority());
    QVERIFY(lastSuccess);

    const Run failed = runProgram(arguments, kWrongPassword.toUtf8());
    QVERIFY(failed.finished);
    QCOMPARE(failed.exitCode, 3);
    const QByteArray afterFailure = written();
    // The failed check writes a success value of 0 for the site.
    QVERIFY2(afterFailure.contains("zevur_ezaz_check_success{site=\""
                                   + m_server.authority().toUtf8() + "\"} 0\n"),
             afterFailure.constData());
    // The time of the last success is carried over unchanged from the file written by the earlier
    // run.
    QCOMPARE(LastSuccessIn(afterFailure, m_server.authority()), lastSuccess);
    // A failed check writes no traffic figures, rather than old ones.
    QVERIFY2(!afterFailure.contains("traffic_bytes"), afterFailure.constData());

    // The folder "fehlt" does not exist in the fresh home, so the file cannot be created and the
    // check becomes UNKNOWN even though the page itself can be evaluated.
    const Run unwritable = runProgram(checkArguments(QStringLiteral("1000"))
                                          << QStringLiteral("--prometheus")
                                          << homeFile(QStringLiteral("fehlt/traffic.prom")),
                                      kPassword.toUtf8());
    QVERIFY(unwritable.finished);
    QCOMPARE(unwritable.out, QByteArray("TRAFFIC UNKNOWN - Die Prometheus-Datei kann nicht "
                                        "geschrieben werden (No such file or directory)\n"));
    QCOMPARE(unwritable.exitCode, 3);
}

// Creates an application without a GUI, since the tests run with no display and start the program
// as a child process.
QTEST_GUILESS_MAIN(TestHeadlessCheck)
#include "tst_headlesscheck.moc"
