// The built program itself, started as a process: its settings survive
// restarts, and a termination request ends it cleanly.
//
// The program has no automation interface. What it read from its settings
// shows in what it does: started with "/AUTOSTART" and Autostop on, it checks
// the local statistics site once with the fields it loaded and ends by
// itself, and the site's request log holds the login and password it sent.

#include "desktop/connection.h"
#include "desktop/connectionmonitor_linux.h"
#include "programfixture.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "support/otheruser.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString kBuiltProgram = QStringLiteral(ZEVUR_BINARY);

// The program copied into a folder of its own (its INI file lives beside
// it), with a home, a configuration folder and a session bus address that
// leads nowhere, so the password stays in the INI file.
struct Installation {
    QTemporaryDir dir;
    QString programDirectory = dir.filePath(QStringLiteral("program")) + u'/';
    QString program = programDirectory + QStringLiteral("zevur-ezaz");
    QString home = dir.filePath(QStringLiteral("home"));
    QString configHome = dir.filePath(QStringLiteral("config"));

    bool install()
    {
        return QDir().mkpath(programDirectory) && QDir().mkpath(home) && QDir().mkpath(configHome)
            && QFile::copy(kBuiltProgram, program);
    }

    QString userSettingsFile() const
    {
        return configHome + QStringLiteral("/Zezovi-Vozaz/Zevur-Ezaz.conf");
    }

    void storeUserSetting(const QString &key, const QString &value) const
    {
        QSettings store(userSettingsFile(), QSettings::IniFormat);
        store.setValue(key, value);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        for (const char *proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        return environment;
    }
};

bool machineOnline()
{
    LinuxConnectionMonitor monitor;
    return !ActiveConnectionName(monitor, CheckInternetApi(monitor), true).isEmpty();
}

} // namespace

class TestRealProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsSurviveRestarts();
    void terminationEndsCleanly();
    void processMemoryProtected_data();
    void processMemoryProtected();
};

void TestRealProgram::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect=false"));
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(QFile::exists(kBuiltProgram), qPrintable(kBuiltProgram));
}

void TestRealProgram::settingsSurviveRestarts()
{
    if (!machineOnline())
        QSKIP("No default route: the automatic check would wait for a connection forever");
    Site site;
    site.serve("10");
    Installation installation;
    QVERIFY(installation.install());

    // The fields typed into a window of this test, saved beside the program;
    // no secret store answers there either.
    {
        Program typing;
        typing.programDirectory = installation.programDirectory;
        typing.secrets.available = false;
        typing.start();
        typing.enterSettings(site.server.authority(), QStringLiteral("1000"));
        typing.form->Btn(Form1::EndButton)->click();
    }
    const QString ini = installation.programDirectory + QStringLiteral("Zevur-Ezaz.ini");
    QVERIFY(QFile::exists(ini));
    // A LAN connection counts, so that a wired test machine is online.
    installation.storeUserSetting(QStringLiteral("LAN"), QStringLiteral("1"));
    installation.storeUserSetting(QStringLiteral("AutoUnload"), QStringLiteral("1"));

    for (int run = 1; run <= 2; ++run) {
        QProcess program;
        program.setProcessEnvironment(installation.environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(installation.program, {QStringLiteral("/AUTOSTART")});
        QVERIFY(program.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 30000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(site.checks(), run);
        const TestHttpServer::Request &request = site.server.requests().last();
        QCOMPARE(request.user, kLogin.toUtf8());
        QCOMPARE(request.password, kPassword.toUtf8());
    }
    IniStore store;
    QVERIFY(!store.ReadIniValue(FieldStore::kSection, QStringLiteral("3"), QString(), ini).isEmpty());
}

// Once the start-up has written the LAN setting back, the program watches for
// the request; it then unloads its window and leaves with exit code 0
// instead of being killed by the signal.
void TestRealProgram::terminationEndsCleanly()
{
    Installation installation;
    QVERIFY(installation.install());
    QProcess program;
    program.setProcessEnvironment(installation.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(installation.program, {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installation.userSettingsFile()), 20000);
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();

    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestRealProgram::processMemoryProtected_data()
{
    QTest::addColumn<bool>("dumpsWanted");
    QTest::newRow("no core dump, no attaching") << false;
    QTest::newRow("dumps asked for") << true;
}

// The window holds the password. /proc shows a process that may not be
// dumped (nor attached to) as root's; as root the program runs as nobody,
// so that the difference shows.
void TestRealProgram::processMemoryProtected()
{
    QFETCH(bool, dumpsWanted);
    Installation installation;
    QVERIFY(installation.install());
    QProcessEnvironment environment = installation.environment();
    if (dumpsWanted)
        environment.insert(QStringLiteral("ZEVUR_EZAZ_CORE_DUMPS"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    uid_t runner = ::geteuid();
    if (OtherUser::available()) {
        QVERIFY(OtherUser::giveToNobody(installation.dir.path()));
        OtherUser::runAsNobody(program);
        runner = OtherUser::kNobody;
    }
    program.start(installation.program, {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installation.userSettingsFile()), 20000);

    QCOMPARE(OtherUser::procOwner(program.processId()), dumpsWanted ? runner : uid_t(0));
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
}

QTEST_MAIN(TestRealProgram)
#include "tst_realprogram.moc"
