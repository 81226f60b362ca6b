/*
 * Drives the main window end to end. Each test builds a Program from programfixture.h, which
 * starts a Form1 and a MainWindowController over recording and scripted doubles in a temporary
 * directory; many also build a Site, a local HTTP server with a statistics page behind basic
 * authentication. The fixture stops the real ticker, so tests call program.tick() to move
 * countdowns by exact counts, while replies, secret-store answers and box callbacks arrive through
 * the event loop and are awaited with QTRY_ macros or Settle(). Tests compare recorded boxes,
 * opened URLs, stored settings and the tray icon's tip and image. restart() unloads the window and
 * starts again on the same files, which is how anything kept across starts is checked.
 */
#include "mainwindow/aboutdialoglauncher.h"
#include "mainwindow/clickableimage.h"
#include "mainwindow/mychart.h"
#include "mainwindow/optionbox.h"
#include "mainwindow/pointer.h"
#include "desktop/trayicon.h"
#include "programfixture.h"
#include "desktop/autostart.h"
#include "support/testhttpproxy.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/scramble.h"
#include "traffic/checkcycle.h"
#include "traffic/inetctrl.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QHostAddress>

#include <sys/stat.h>
#include <unistd.h>

using Answer = MessageBoxes::Answer;

// Lets TrafficLevel serve as a QTest data column and a QFETCH target in the tray tests.
Q_DECLARE_METATYPE(TrafficLevel)

namespace {

// The box text for a reply that is not a statistics page; a failure through the proxy appends a
// sentence to it, and the tests compare it exactly.
const QString kFailureText = QStringLiteral(
    "Bei den erhaltenen Daten handelt es sich offenbar nicht um Ihre Web-Statistik.\r\r"
    "Bitte überprüfen Sie Domain-Namen, Login, Passwort und ggf. auch Ihre Verbindung.");
// The status line while the password has no secret store and goes into the INI file; like the
// other status texts it starts with a blank.
const QString kPasswordInFile = QStringLiteral(" Passwort wird in der Einstellungsdatei gespeichert");

// A port on 127.0.0.1 where nothing listens; 0 when none was found.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port; the probe closes it again when it is destroyed on
    // return, so a connection there is refused.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Tracks how deeply the program's boxes are nested while work runs inside
// the open box (a real box runs the event loop while it waits).
struct BoxNesting {
    // Boxes open around the running code at this moment.
    int depth = 0;
    // The highest depth reached; the tests expect 1, since 2 would mean a box opened while another
    // was still waiting.
    int deepest = 0;

    // Runs whileOpen as the inside of one box, so whatever happens there counts as happening while
    // that box is open.
    void open(const std::function<void()> &whileOpen)
    {
        deepest = qMax(deepest, ++depth);
        whileOpen();
        --depth;
    }
};

} // namespace

// Each test builds its own Program and Site, so only initTestCase's application-wide settings
// carry from one test to the next.
class TestForm1Behaviour : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // start-up
    void startupWithoutSettings();
    void refusedWithoutInternetFunctions();
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void iniBesideReadOnlyProgramGoesToUserConfig();
    void failedWriteIsReported();
    void settingsFileNotice_data();
    void settingsFileNotice();
    void swappedSettingsFileIsNotWritten();
    void storedOptions_data();
    void storedOptions();
    void storedProxy_data();
    void storedProxy();
    void commandLine_data();
    void commandLine();

    // fields and commands
    void checkButtonFollowsSettings_data();
    void checkButtonFollowsSettings();
    void fullCheckShowsChart();
    void statusClearedOnThirtiethTick();
    void okAndCloseBoxHide_data();
    void okAndCloseBoxHide();
    void helpButtonOpensHelpFile();
    void bannerOpensHomePage();
    void aboutDialogOutlivesEnd();

    // options
    void autostartOptionWritesEntry();
    void autostartFailureOnStatusLine();
    void uncheckingLanUnchecksProxy();
    void checkingProxyOpensDialog_data();
    void checkingProxyOpensDialog();
    void checkGoesThroughProxy_data();
    void checkGoesThroughProxy();
    void failureThroughProxyNamesIt();
    void limitWarning_data();
    void limitWarning();
    void trayShowsMonthOutlook_data();
    void trayShowsMonthOutlook();
    void failedCheckOnTray_data();
    void failedCheckOnTray();
    void resultWaitsForOpenBox();

    // automatic check
    void noConnectionKeepsPolling();
    void lanConnection_data();
    void lanConnection();
    void failedAutomaticCheckRetries();
    void failingChecksNeverStackBoxes();
    void retryCountedFromTheAnswer();
    void slowTransferKeepsRetrying();
    void successEndsAutostartMode_data();
    void successEndsAutostartMode();
    void autostopWaitsForWarning();
    void tickerRestsWhileNothingIsDue();
    void trayPressShowsWindow();
    void restoringWithoutTrayEndsAutostartMode();
    void trayAppearingLater_data();
    void trayAppearingLater();
    void pendingPasswordAtLogon_data();
    void pendingPasswordAtLogon();

    // the end
    void endWithRunningTransfer_data();
    void endWithRunningTransfer();
    void endWithoutTransferAsksNothing();
    void endOfSessionDoesNotAsk_data();
    void endOfSessionDoesNotAsk();
    void unsavedFieldsSavedOnUnload();
    void unchangedFieldsNotRewrittenOnUnload();
    void passwordLongerThanFieldNotRewritten();
};

void TestForm1Behaviour::initTestCase()
{
    // The offscreen platform has no notification area and says so on every icon.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect=false"));
    // A fixed locale, so decimals in expected texts such as 900.5 or 2.4 do not depend on the
    // machine.
    QLocale::setDefault(QLocale::c());
    // Checks without the proxy option use the system's proxy configuration.
    for (const char *proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(proxy);
    // Standard locations point to test folders, so no run touches the user's real configuration or
    // data.
    QStandardPaths::setTestModeEnabled(true);
    // One run starts and ends many programs and dialogs; closing a window must not end the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestForm1Behaviour::startupWithoutSettings()
{
    Program program;
    // With the connection double online and nothing stored, the start succeeds and shows the
    // window.
    QCOMPARE(program.start(), MainWindowController::StartResult::Running);
    Form1 &form = *program.form;

    QCOMPARE(form.windowTitle(), QStringLiteral("Zevur-Ezaz"));
    QVERIFY(form.isVisible());
    QVERIFY(program.state.FormReady);
    QCOMPARE(program.state.InternetApiLevel, 5);
    // The program directory is writable here, so the INI path is the file beside the program.
    QCOMPARE(program.state.IniPath, program.iniBesideProgram());
    // Fields 0 to 3 are domain, limit, login and password, all empty.
    for (int index = 0; index < 4; ++index)
        QCOMPARE(form.PropTB(index)->text(), QString());
    // Empty domain, login and password keep Check disabled.
    QVERIFY(!form.Btn(Form1::CheckButton)->isEnabled());
    QCOMPARE(form.AutoStartChk()->value(), 0);
    QCOMPARE(form.AutoUnloadChk()->value(), 0);
    QCOMPARE(form.UsingLANChk()->value(), 0);
    QCOMPARE(form.ProxyChk()->value(), 0);
    // The proxy option stays disabled while the LAN option is off.
    QVERIFY(!form.ProxyChk()->isEnabled());
    // Without stored values the proxy is MeinProxy:8080, the same pair the proxy dialog offers in
    // checkingProxyOpensDialog.
    QCOMPARE(program.state.Proxy.name, QStringLiteral("MeinProxy"));
    QCOMPARE(program.state.Proxy.port, 8080);
    QVERIFY(!program.state.AutoStartMode);
    QVERIFY(program.boxes.shown.isEmpty());

    // The tray icon with its tip.
    QSystemTrayIcon *icon = program.controller->trayIcon().icon(0);
    QVERIFY(icon);
    QCOMPARE(icon->toolTip(), QStringLiteral(" Zevur-Ezaz: Klicken für Dialog ... "));

    // Nothing written but the LAN box's own setting, which its handler
    // writes back when the start-up moves it off its grayed state.
    QVERIFY(!QFile::exists(program.iniBesideProgram()));
    QVERIFY(!QDir(program.userConfigDirectory).exists());
    QVERIFY(!QFile::exists(program.autostartEntry()));
    // Only the LAN key, written as 0.
    QCOMPARE(program.storedUserKeys(), QStringList{QStringLiteral("LAN")});
    QCOMPARE(program.storedUserSetting(QStringLiteral("LAN")), QStringLiteral("0"));

    // Both banners show the same pointer with the same hot spot.
    QCOMPARE(form.Image1()->cursor().hotSpot(), QPoint(kPointerHotX, kPointerHotY));
    QCOMPARE(BannerPointer().hotSpot(), QPoint(11, 1));
}

void TestForm1Behaviour::refusedWithoutInternetFunctions()
{
    Program program;
    // The connection double reports the internet facility missing, which makes Load refuse the
    // start.
    program.connection.offered = ConnectionMonitor::Facility::Missing;
    // A stored LAN 1 and a byte snapshot of the file show that the refused start leaves the
    // settings file exactly as it was.
    program.storeUserSetting(QStringLiteral("LAN"), QStringLiteral("1"));
    const QByteArray settingsBefore = [&] {
        QFile file(program.settingsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QCOMPARE(program.start(), MainWindowController::StartResult::Refused);

    QCOMPARE(program.boxes.shown.size(), 1);
    QCOMPARE(program.boxes.shown[0].text,
             QStringLiteral("Ihr System ist nicht aktuell genug:\r\r"
                            "Sie müssen zumindest den Internet Explorer V4.0 installiert haben!"));
    QCOMPARE(program.boxes.shown[0].icon, MessageBoxes::Icon::Error);
    // Boxes carry this title, which differs from the window title; the end question uses it too.
    QCOMPARE(program.boxes.shown[0].title, QStringLiteral("Zevurezaz"));
    QVERIFY(!program.form->isVisible());
    QVERIFY(!program.state.FormReady);
    QVERIFY(program.state.IniPath.isEmpty());
    // No tray icon is made for a refused start.
    QCOMPARE(program.controller->trayIcon().icon(0), nullptr);
    // The LAN box stays at 2, the grayed state: the refused start never moves it off.
    QCOMPARE(program.form->UsingLANChk()->value(), 2);
    QVERIFY(!QFile::exists(program.iniBesideProgram()));
    // Not even the configuration home is created.
    QVERIFY(!QDir(program.configHome).exists());
    QFile settings(program.settingsFile);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
}

void TestForm1Behaviour::fieldsRoundTrip_data()
{
    QTest::addColumn<bool>("secretStore");
    QTest::addColumn<QString>("domain");

    QTest::newRow("password in the secret store") << true << QStringLiteral("www.beispiel.de");
    // A non-ASCII domain with a port must survive scrambling and the INI file unchanged.
    QTest::newRow("no secret store: password in the INI file")
        << false << QStringLiteral("büro-grüße.example:8080");
}

void TestForm1Behaviour::fieldsRoundTrip()
{
    QFETCH(bool, secretStore);
    QFETCH(QString, domain);

    Program program;
    // With the secret store double off, the password falls back to the INI file.
    program.secrets.available = secretStore;
    program.start();
    program.enterSettings(domain, QStringLiteral("1500"));
    QVERIFY(program.form->Btn(Form1::CheckButton)->isEnabled());
    // The status line names the fallback only when it is used.
    QCOMPARE(program.form->statusText(), secretStore ? QString() : kPasswordInFile);

    // A new window and controller load what the old one saved.
    program.restart();
    Form1 &form = *program.form;
    QCOMPARE(form.PropTB(DomainField)->text(), domain);
    QCOMPARE(form.PropTB(LimitField)->text(), QStringLiteral("1500"));
    QCOMPARE(form.PropTB(LoginField)->text(), kLogin);
    QCOMPARE(form.PropTB(PasswordField)->text(), kPassword);
    QVERIFY(form.Btn(Form1::CheckButton)->isEnabled());

    IniStore ini;
    // Key 3 belongs to field index 3, the password, and holds it only when it has to live in the
    // file.
    const QString keyThree = ini.ReadIniValue(FieldStore::kSection, QStringLiteral("3"),
                                              QString(), program.iniBesideProgram());
    // Empty exactly when the secret store took the password.
    QCOMPARE(keyThree.isEmpty(), secretStore);
    // Even in the file the password is never stored as typed.
    QVERIFY(!keyThree.contains(kPassword));
    // The notice is shown again after the restart, not only when saving.
    QCOMPARE(form.statusText(), secretStore ? QString() : kPasswordInFile);
}

// Installed where the program cannot write, the fields go to the user's
// configuration folder. Root can write into any folder whatever its mode, so
// for root the program directory is /proc, where even root creates no file.
void TestForm1Behaviour::iniBesideReadOnlyProgramGoesToUserConfig()
{
    Program program;
    // The owner may read and enter but not write, so no INI file can be made beside the program.
    QFile::setPermissions(program.programDirectory,
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0)
        program.programDirectory = QStringLiteral("/proc/");
    program.start();
    const QString fallback = program.userConfigDirectory + QStringLiteral("Zevur-Ezaz.ini");
    // The fallback is the user's configuration folder.
    QCOMPARE(program.state.IniPath, fallback);

    program.enterSettings(QStringLiteral("www.beispiel.de"));
    // Saving creates the user's folder and the file in it.
    QVERIFY(QFile::exists(fallback));
    // The fallback leaves the status line empty.
    QCOMPARE(program.form->statusText(), QString());
    program.restart();
    QCOMPARE(program.form->PropTB(DomainField)->text(), QStringLiteral("www.beispiel.de"));
    // Gives write permission back so the temporary directory can be removed; it uses the original
    // path, since programDirectory may now be /proc/.
    QFile::setPermissions(program.dir.filePath(QStringLiteral("app")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Neither beside the program nor in the user's folder can the file be
// written (a plain file stands where the folder would be): the status line
// says so, naming the file.
void TestForm1Behaviour::failedWriteIsReported()
{
    Program program;
    // A plain file named blocker: a path beneath it can be neither a folder nor a file.
    QFile blocker(program.dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both candidate locations lie below that file.
    program.programDirectory = blocker.fileName() + u'/';
    program.userConfigDirectory = blocker.fileName() + QStringLiteral("/Zezovi-Vozaz/");
    program.start();

    // A single validated field is enough to start a save.
    program.enter(DomainField, QStringLiteral("www.beispiel.de"));

    // The status line names the last location tried, the one in the user's folder.
    const QString file = program.userConfigDirectory + QStringLiteral("Zevur-Ezaz.ini");
    QCOMPARE(program.form->statusText(),
             QStringLiteral(" Einstellungen konnten nicht gespeichert werden: ") + file);
}

// Settings others could have chosen are not taken, and the start never
// waits on a file: the status line says once which file is used and why.
void TestForm1Behaviour::settingsFileNotice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("userFileUsed"); // or the one beside the program
    QTest::addColumn<QString>("status");    // %1: the file used

    // The folder's file is planted; the user's own is missing.
    QTest::newRow("program folder open to others")
        << "open folder" << true
        << QStringLiteral(" Der Programmordner ist für andere beschreibbar, die Einstellungen liegen "
                          "daher in %1");
    // A FIFO beside the program does not count; the user's file is one too.
    QTest::newRow("FIFOs as settings files")
        << "fifo" << true
        << QStringLiteral(" Die Einstellungsdatei ist keine Datei und bleibt unbenutzt: %1");
    // A file one byte over the size limit; IniPath still names the file beside the program, but
    // its content is left unread.
    QTest::newRow("settings file above 1 MiB")
        << "huge" << false
        << QStringLiteral(" Die Einstellungsdatei ist größer als 1048576 Bytes und bleibt unbenutzt: %1");
}

void TestForm1Behaviour::settingsFileNotice()
{
    QFETCH(QString, kind);
    QFETCH(bool, userFileUsed);
    QFETCH(QString, status);
    Program program;
    const QString userFile = program.userConfigDirectory + QStringLiteral("Zevur-Ezaz.ini");
    // The user's folder exists; its INI file does not, except in the FIFO row.
    QVERIFY(QDir().mkpath(program.userConfigDirectory));
    if (kind == u"open folder") {
        QFile planted(program.iniBesideProgram());
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // A scrambled domain in the field section; if the program took it, the domain field would
        // not be empty at the end.
        planted.write("[common]\n0=" + ScrambleField(QStringLiteral("fremd.example"), true,
                                                        program.clock).toLatin1() + "\n");
        // Qt writes permissions as hex nibbles, so 0x7777 grants read, write and execute to owner,
        // user, group and others: the folder is writable by others.
        QVERIFY(QFile::setPermissions(program.programDirectory, QFileDevice::Permissions(0x7777)));
    } else if (kind == u"fifo") {
        // mkfifo returns 0 on success; opening a FIFO to read blocks until a writer comes, so the
        // start must not open either one.
        for (const QString &file : {program.iniBesideProgram(), userFile})
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        QFile huge(program.iniBesideProgram());
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte above IniStore::kMaxFileBytes.
        QVERIFY(huge.resize(IniStore::kMaxFileBytes + 1));
    }

    program.start();

    const QString used = userFileUsed ? userFile : program.iniBesideProgram();
    QCOMPARE(program.state.IniPath, used);
    // %1 is replaced with the path in use.
    QCOMPARE(program.form->statusText(), status.arg(used));
    // Nothing from a refused file reaches the fields.
    QCOMPARE(program.form->PropTB(DomainField)->text(), QString());
}

// A file put in place of the settings file while the window is open is not
// written: what it says would otherwise stay in a file of the user's.
void TestForm1Behaviour::swappedSettingsFileIsNotWritten()
{
    Program program;
    program.start();
    // The first save creates the INI file beside the program.
    program.enter(DomainField, QStringLiteral("www.beispiel.de"));
    // The same planted content as in settingsFileNotice.
    const QByteArray planted = "[common]\n0="
        + ScrambleField(QStringLiteral("fremd.example"), true, program.clock).toLatin1() + "\n";
    const QString plantedFile = program.dir.filePath(QStringLiteral("planted.ini"));
    QFile file(plantedFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(planted);
    file.close();
    // Removing and renaming puts a different file at the same path, as an outside program swapping
    // it would.
    QVERIFY(QFile::remove(program.iniBesideProgram()));
    QVERIFY(QFile::rename(plantedFile, program.iniBesideProgram()));

    // The next save finds the swap and writes nothing.
    program.enter(LoginField, kLogin);

    QCOMPARE(program.form->statusText(),
             QStringLiteral(" Einstellungen konnten nicht gespeichert werden: ")
                 + program.iniBesideProgram());
    QFile now(program.iniBesideProgram());
    QVERIFY(now.open(QIODevice::ReadOnly));
    // The planted bytes stay as they were, without the login.
    QCOMPARE(now.readAll(), planted);
}

void TestForm1Behaviour::storedOptions_data()
{
    // Each stored value per key; an empty string stores nothing.
    QTest::addColumn<QString>("lan");        // empty: not stored
    QTest::addColumn<QString>("useProxy");
    QTest::addColumn<QString>("autoUnload");
    QTest::addColumn<int>("lanBox");
    QTest::addColumn<int>("proxyBox");
    QTest::addColumn<bool>("proxyEnabled");
    QTest::addColumn<int>("autoUnloadBox");
    // The values found in the settings after the start.
    QTest::addColumn<QString>("storedLan");  // after the start-up
    QTest::addColumn<QString>("storedUseProxy");
    QTest::addColumn<QString>("storedAutoUnload");

    QTest::newRow("defaults") << "" << "" << "" << 0 << 0 << false << 0 << "0" << "" << "";
    // With LAN off the proxy box is off and disabled, yet the stored UseProxy 1 stays in the file.
    QTest::newRow("LAN 0, proxy 1: proxy off and disabled, its setting kept")
        << "0" << "1" << "" << 0 << 0 << false << 0 << "0" << "1" << "";
    // Both loaded on, and loading does not open the proxy dialog.
    QTest::newRow("LAN 1, proxy 1: both on, no proxy dialog")
        << "1" << "1" << "" << 1 << 1 << true << 0 << "1" << "1" << "";
    QTest::newRow("LAN 1, proxy 0") << "1" << "0" << "" << 1 << 0 << true << 0 << "1" << "0" << "";
    QTest::newRow("Autostop on") << "" << "" << "1" << 0 << 0 << false << 1 << "0" << "" << "1";
    // A hand-edited 2 counts as on; LAN and AutoUnload are both written back as 1.
    QTest::newRow("edited by hand: 2 reads as on and is written back as 1")
        << "2" << "" << "2" << 1 << 0 << true << 1 << "1" << "" << "1";
    // Text without a number counts as off; LAN is written back as 0, while AutoUnload keeps its
    // text.
    QTest::newRow("edited by hand: no number reads as off")
        << "ja" << "" << "nein" << 0 << 0 << false << 0 << "0" << "" << "nein";
}

void TestForm1Behaviour::storedOptions()
{
    QFETCH(QString, lan);
    QFETCH(QString, useProxy);
    QFETCH(QString, autoUnload);
    QFETCH(int, lanBox);
    QFETCH(int, proxyBox);
    QFETCH(bool, proxyEnabled);
    QFETCH(int, autoUnloadBox);
    QFETCH(QString, storedLan);
    QFETCH(QString, storedUseProxy);
    QFETCH(QString, storedAutoUnload);

    Program program;
    const std::pair<QString, QString> stored[] = {
        {QStringLiteral("LAN"), lan},
        {QStringLiteral("UseProxy"), useProxy},
        {QStringLiteral("AutoUnload"), autoUnload},
    };
    // Only the non-empty values are stored.
    for (const auto &[key, value] : stored) {
        if (!value.isEmpty())
            program.storeUserSetting(key, value);
    }
    program.start();

    QCOMPARE(program.form->UsingLANChk()->value(), lanBox);
    QCOMPARE(program.form->ProxyChk()->value(), proxyBox);
    QCOMPARE(program.form->ProxyChk()->isEnabled(), proxyEnabled);
    QCOMPARE(program.form->AutoUnloadChk()->value(), autoUnloadBox);
    QCOMPARE(program.storedUserSetting(QStringLiteral("LAN")), storedLan);
    QCOMPARE(program.storedUserSetting(QStringLiteral("UseProxy")), storedUseProxy);
    QCOMPARE(program.storedUserSetting(QStringLiteral("AutoUnload")), storedAutoUnload);
    // Loading options never opens a box or the proxy dialog.
    QVERIFY(program.boxes.asked.isEmpty());
    QVERIFY(program.boxes.shown.isEmpty());
}

void TestForm1Behaviour::storedProxy_data()
{
    QTest::addColumn<QString>("name"); // empty: not stored
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("proxyName");
    QTest::addColumn<int>("proxyPort");

    QTest::newRow("defaults") << "" << "" << "MeinProxy" << 8080;
    QTest::newRow("stored") << "proxy.firma.example" << "3128" << "proxy.firma.example" << 3128;
    // The port is read from its leading number: 81x gives 81 and http gives 0.
    QTest::newRow("leading number") << "p" << "81x" << "p" << 81;
    QTest::newRow("no number") << "p" << "http" << "p" << 0;
    // A fractional port is rounded half to even: 80.5 gives 80 and 81.5 gives 82.
    QTest::newRow("rounded half to even, down") << "p" << "80.5" << "p" << 80;
    QTest::newRow("rounded half to even, up") << "p" << "81.5" << "p" << 82;
    // 1e12 is beyond int and becomes 2147483647, the largest 32-bit int.
    QTest::newRow("beyond 32 bits: the nearest end") << "p" << "1e12" << "p" << 2147483647;
}

void TestForm1Behaviour::storedProxy()
{
    QFETCH(QString, name);
    QFETCH(QString, port);
    QFETCH(QString, proxyName);
    QFETCH(int, proxyPort);

    Program program;
    if (!name.isEmpty())
        program.storeUserSetting(QStringLiteral("ProxyName"), name);
    if (!port.isEmpty())
        program.storeUserSetting(QStringLiteral("ProxyPort"), port);
    program.start();

    QCOMPARE(program.state.Proxy.name, proxyName);
    QCOMPARE(program.state.Proxy.port, proxyPort);
}

void TestForm1Behaviour::commandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("settingsComplete");
    QTest::addColumn<bool>("autoStartMode");

    // The switch counts only as the whole command line, whatever its case and the blanks around
    // it, and only with domain, login and password filled in.
    QTest::newRow("switch") << "/AUTOSTART" << true << true;
    QTest::newRow("lower case") << "/autostart" << true << true;
    QTest::newRow("blanks around") << "  /AUTOSTART  " << true << true;
    QTest::newRow("a further argument") << "/AUTOSTART x" << true << false;
    QTest::newRow("an argument before") << "-v /AUTOSTART" << true << false;
    QTest::newRow("no switch") << "" << true << false;
    QTest::newRow("settings incomplete") << "/AUTOSTART" << false << false;
}

void TestForm1Behaviour::commandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, settingsComplete);
    QFETCH(bool, autoStartMode);

    Program program;
    program.start();
    // The limit stays empty; complete settings do not need it.
    program.enter(DomainField, QStringLiteral("www.beispiel.de"));
    program.enter(LoginField, kLogin);
    // Without a password the settings are incomplete.
    if (settingsComplete)
        program.enter(PasswordField, kPassword);
    // Set before the restart, since start() hands it to the controller.
    program.commandLine = commandLine;
    program.restart();

    QCOMPARE(program.state.AutoStartMode, autoStartMode);
    // Autostart mode starts hidden; otherwise the window shows.
    QCOMPARE(program.form->isVisible(), !autoStartMode);
    QVERIFY(program.state.FormReady);
}

void TestForm1Behaviour::checkButtonFollowsSettings_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("all") << QStringList{"d", "1000", "l", "p"} << true;
    QTest::newRow("no limit") << QStringList{"d", "", "l", "p"} << true;
    // Blanks count as filled: completeness does not trim the fields.
    QTest::newRow("blanks count") << QStringList{" ", "", " ", " "} << true;
    QTest::newRow("no domain") << QStringList{"", "1000", "l", "p"} << false;
    QTest::newRow("no login") << QStringList{"d", "1000", "", "p"} << false;
    QTest::newRow("no password") << QStringList{"d", "1000", "l", ""} << false;
}

// Checked after every field, not only after the last.
void TestForm1Behaviour::checkButtonFollowsSettings()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, enabled);

    Program program;
    program.start();
    // Starts from complete settings, so each row takes fields away from an enabled button.
    program.enterSettings(QStringLiteral("d"));
    QVERIFY(program.form->Btn(Form1::CheckButton)->isEnabled());
    // After every entry the button is compared with CheckCycle::SettingsComplete on the shown
    // texts.
    for (int index = 0; index < 4; ++index) {
        program.enter(index, fields[index]);
        const Form1 &form = *program.form;
        const CheckRequest shown{.domain = form.fieldText(DomainField),
                                 .login = form.fieldText(LoginField),
                                 .password = form.fieldText(PasswordField),
                                 .limitField = form.fieldText(LimitField)};
        QCOMPARE(form.Btn(Form1::CheckButton)->isEnabled(), CheckCycle::SettingsComplete(shown));
    }
    QCOMPARE(program.form->Btn(Form1::CheckButton)->isEnabled(), enabled);
}

void TestForm1Behaviour::fullCheckShowsChart()
{
    Site site;
    // 950 of 1000 MB is above 90 %, so the first check also raises the limit warning.
    site.serve("950");
    Program program;
    program.start();
    program.enterSettings(site.server.authority(), QStringLiteral("1000"));
    Form1 &form = *program.form;
    // Made with the first result.
    QVERIFY(!form.Layer()->findChild<MyChart *>());

    form.Btn(Form1::CheckButton)->click();
    // The chart shows once the reply is parsed.
    QTRY_VERIFY(form.MyChart()->isVisible());
    QCOMPARE(form.MyChart()->rowCount(), 2);
    // Oldest first: April's "1.234,5" reads as 1234.5 with German separators, then May's 950.
    QCOMPARE(form.MyChart()->trafficValues(), (QList<qreal>{1234.5, 950}));
    // The text view shows the month name in lower case.
    QVERIFY(form.Text1()->toPlainText().contains(QStringLiteral("mai 2024")));
    QCOMPARE(form.statusText(), QStringLiteral(" Daten vollständig"));
    QCOMPARE(program.boxes.shown.size(), 1);
    QVERIFY(program.boxes.shown[0].text.startsWith(QStringLiteral("Warnung:")));
    // The server got the password with every special character unchanged.
    QCOMPARE(site.server.requests().last().password, kPassword.toUtf8());

    // A second check warns no more.
    form.Btn(Form1::CheckButton)->click();
    // checks() counts requests with credentials, one per check.
    QTRY_COMPARE(site.checks(), 2);
    // Waits for the transfer to end, then 50 ms more for any late box.
    QTRY_VERIFY(!program.controller->inetCtrl().StillExecuting());
    QTest::qWait(50);
    QCOMPARE(program.boxes.shown.size(), 1);
}

void TestForm1Behaviour::statusClearedOnThirtiethTick()
{
    Site site;
    // The stalled reply keeps the transfer running, so only ticks can change the status line.
    site.serveStall();
    Program program;
    program.start();
    program.enterSettings(site.server.authority());

    program.form->Btn(Form1::CheckButton)->click();
    QCOMPARE(program.form->statusText(), QStringLiteral(" Starte Anfrage an Server..."));
    // The status countdown lasts 30 ticks: 29 keep the text, the 30th replaces it with one blank
    // and ends the countdown.
    program.tick(29);
    QCOMPARE(program.form->statusText(), QStringLiteral(" Starte Anfrage an Server..."));
    QVERIFY(program.state.StatusTimerActive);
    program.tick();
    QCOMPARE(program.form->statusText(), QStringLiteral(" "));
    QVERIFY(!program.state.StatusTimerActive);
}

void TestForm1Behaviour::okAndCloseBoxHide_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("trayAvailable");

    QTest::newRow("OK, tray") << false << true;
    QTest::newRow("close box, tray") << true << true;
    QTest::newRow("close box, no tray: minimized") << true << false;
}

void TestForm1Behaviour::okAndCloseBoxHide()
{
    QFETCH(bool, closeBox);
    QFETCH(bool, trayAvailable);

    Program program;
    // Sets whether the tray double reports a notification area.
    program.trayHost.setPresent(trayAvailable);
    program.start();
    Form1 &form = *program.form;

    if (closeBox)
        QVERIFY(!form.Unload(Form1::UserClose));
    else
        form.Btn(Form1::OkButton)->click();

    QVERIFY(!form.isUnloaded());
    // With a tray the window hides; without one it stays visible but minimized, within reach from
    // the taskbar.
    QCOMPARE(form.isVisible(), !trayAvailable);
    QCOMPARE(form.isMinimized(), !trayAvailable);
    // Hiding never ends the program.
    QCOMPARE(program.ended->count(), 0);
    QVERIFY(program.boxes.shown.isEmpty());
    QCOMPARE(program.controller->trayIcon().icon(0) != nullptr, trayAvailable);
}

void TestForm1Behaviour::helpButtonOpensHelpFile()
{
    Program program;
    // An empty hilfe.htm beside the program; Help opens it as a local file URL.
    QFile help(program.programDirectory + QStringLiteral("hilfe.htm"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    program.start();

    program.form->Btn(Form1::HelpButton)->click();

    QCOMPARE(program.opener.opened, QList<QUrl>{QUrl::fromLocalFile(help.fileName())});
    QVERIFY(program.boxes.shown.isEmpty());
}

void TestForm1Behaviour::bannerOpensHomePage()
{
    Program program;
    program.start();

    // The signal stands for a click on the main window's banner.
    emit program.form->Image1()->clicked();

    QCOMPARE(program.opener.opened.size(), 1);
    QCOMPARE(program.opener.opened[0].scheme(), QStringLiteral("http"));
}

void TestForm1Behaviour::aboutDialogOutlivesEnd()
{
    Program program;
    program.start();
    // The controller owns the launcher, so this is the one the Info button uses.
    AboutDialogLauncher &about = program.controller->aboutDialog();

    program.form->Btn(Form1::InfoButton)->click();
    InfoFormFreeware *dialog = about.dialog();
    QVERIFY(dialog);
    // A second Info brings back the open dialog.
    program.form->Btn(Form1::InfoButton)->click();
    QCOMPARE(about.dialog(), dialog);

    // Ende unloads the main window, but programEnded waits while the About dialog is open.
    program.form->Btn(Form1::EndButton)->click();
    QVERIFY(program.form->isUnloaded());
    QVERIFY(dialog->isVisible());
    QCOMPARE(program.ended->count(), 0);

    dialog->close();
    // Closing the last window ends the program: exactly one programEnded.
    QCOMPARE(program.ended->count(), 1);
}

void TestForm1Behaviour::autostartOptionWritesEntry()
{
    Program program;
    program.start();
    QVERIFY(!QFile::exists(program.autostartEntry()));

    // Checking the option writes the autostart entry at once.
    program.form->AutoStartChk()->click();
    QCOMPARE(program.form->AutoStartChk()->value(), 1);
    QVERIFY(QFile::exists(program.autostartEntry()));

    // The next start mirrors the entry.
    program.restart();
    QCOMPARE(program.form->AutoStartChk()->value(), 1);

    // Unchecking removes the entry.
    program.form->AutoStartChk()->click();
    QVERIFY(!QFile::exists(program.autostartEntry()));
}

// A file stands where the configuration folder belongs (permission bits
// would not stop root).
void TestForm1Behaviour::autostartFailureOnStatusLine()
{
    Program program;
    // configHome is a plain file here, so the entry's folder below it cannot be created.
    QFile blocker(program.configHome);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    program.start();

    program.form->AutoStartChk()->click();

    // The box falls back to unchecked, in value and in check state.
    QCOMPARE(program.form->AutoStartChk()->value(), 0);
    QVERIFY(!program.form->AutoStartChk()->isChecked());
    QCOMPARE(program.form->statusText(),
             QStringLiteral(" Autostart-Eintrag konnte nicht geschrieben werden: ")
                 + program.autostartEntry());
    // The failure goes to the status line, not to a box.
    QVERIFY(program.boxes.shown.isEmpty());
}

void TestForm1Behaviour::uncheckingLanUnchecksProxy()
{
    Program program;
    program.storeUserSetting(QStringLiteral("LAN"), QStringLiteral("1"));
    program.storeUserSetting(QStringLiteral("UseProxy"), QStringLiteral("1"));
    program.start();
    // Loaded with both options on.
    QCOMPARE(program.form->ProxyChk()->value(), 1);

    // Unchecking LAN also unchecks and disables the proxy box and stores both as 0.
    program.form->UsingLANChk()->click();

    QCOMPARE(program.form->UsingLANChk()->value(), 0);
    QCOMPARE(program.form->ProxyChk()->value(), 0);
    QVERIFY(!program.form->ProxyChk()->isEnabled());
    QCOMPARE(program.storedUserSetting(QStringLiteral("LAN")), QStringLiteral("0"));
    QCOMPARE(program.storedUserSetting(QStringLiteral("UseProxy")), QStringLiteral("0"));
    QVERIFY(program.boxes.asked.isEmpty());

    // Checking LAN again only enables the proxy box; it stays off.
    program.form->UsingLANChk()->click();
    QVERIFY(program.form->ProxyChk()->isEnabled());
    QCOMPARE(program.form->ProxyChk()->value(), 0);
}

void TestForm1Behaviour::checkingProxyOpensDialog_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("proxyName");
    QTest::addColumn<int>("proxyPort");

    QTest::newRow("entered") << "proxy.firma.example:3128" << "proxy.firma.example" << 3128;
    // An empty input stands for Cancel: the proxy keeps its default, yet the box stays checked.
    QTest::newRow("cancelled: the box stays checked") << "" << "MeinProxy" << 8080;
}

void TestForm1Behaviour::checkingProxyOpensDialog()
{
    QFETCH(QString, entry);
    QFETCH(QString, proxyName);
    QFETCH(int, proxyPort);

    Program program;
    program.storeUserSetting(QStringLiteral("LAN"), QStringLiteral("1"));
    program.start();
    // The input double answers the proxy dialog with this text.
    program.boxes.inputs = {entry};

    program.form->ProxyChk()->click();

    QCOMPARE(program.boxes.asked.size(), 1);
    // The dialog offers the current proxy as name:port.
    QCOMPARE(program.boxes.asked[0].defaultText, QStringLiteral("MeinProxy:8080"));
    QCOMPARE(program.form->ProxyChk()->value(), 1);
    QCOMPARE(program.storedUserSetting(QStringLiteral("UseProxy")), QStringLiteral("1"));
    QCOMPARE(program.state.Proxy.name, proxyName);
    QCOMPARE(program.state.Proxy.port, proxyPort);

    // Unchecking it again asks nothing.
    program.form->ProxyChk()->click();
    QCOMPARE(program.boxes.asked.size(), 1);
    QCOMPARE(program.storedUserSetting(QStringLiteral("UseProxy")), QStringLiteral("0"));
}

void TestForm1Behaviour::checkGoesThroughProxy_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("useProxy");
    QTest::addColumn<bool>("throughProxy");

    QTest::newRow("proxy option on") << "1" << "1" << true;
    QTest::newRow("proxy option off") << "1" << "0" << false;
    QTest::newRow("proxy stored but LAN off") << "0" << "1" << false;
}

void TestForm1Behaviour::checkGoesThroughProxy()
{
    QFETCH(QString, lan);
    QFETCH(QString, useProxy);
    QFETCH(bool, throughProxy);

    Site site;
    site.serve("10");
    // A local HTTP proxy that records what passes through it.
    TestHttpProxy proxy;
    QVERIFY(proxy.listen());
    Program program;
    program.storeUserSetting(QStringLiteral("LAN"), lan);
    program.storeUserSetting(QStringLiteral("UseProxy"), useProxy);
    // The proxy settings point at the local proxy in every row; only LAN and UseProxy decide
    // whether it is used.
    program.storeUserSetting(QStringLiteral("ProxyName"), QStringLiteral("127.0.0.1"));
    program.storeUserSetting(QStringLiteral("ProxyPort"), QString::number(proxy.port()));
    program.start();
    program.enterSettings(site.server.authority());

    program.form->Btn(Form1::CheckButton)->click();

    QTRY_VERIFY(program.form->MyChart()->isVisible());
    // Either way exactly one authenticated request reaches the site.
    QCOMPARE(site.checks(), 1);
    // A request through the proxy names the full URL.
    const QByteArray target = "http://" + site.server.authority().toUtf8() + kPath;
    QCOMPARE(proxy.targets().contains(target), throughProxy);
    // The proxy sees nothing when it is not used.
    QCOMPARE(proxy.requests().isEmpty(), !throughProxy);
}

// The entered proxy may be the untouched default: a failure names it.
void TestForm1Behaviour::failureThroughProxyNamesIt()
{
    Site site;
    site.serve("10");
    Program program;
    program.storeUserSetting(QStringLiteral("LAN"), QStringLiteral("1"));
    program.storeUserSetting(QStringLiteral("UseProxy"), QStringLiteral("1"));
    program.storeUserSetting(QStringLiteral("ProxyName"), QStringLiteral("127.0.0.1"));
    // Nothing listens there, so the connection fails before any request.
    const quint16 port = closedPort();
    // 0 means no port was found, and the test could not run.
    QVERIFY(port != 0);
    program.storeUserSetting(QStringLiteral("ProxyPort"), QString::number(port));
    program.start();
    program.enterSettings(site.server.authority());

    program.form->Btn(Form1::CheckButton)->click();

    QTRY_COMPARE(program.boxes.shown.size(), 1);
    // The failure text gets the proxy's host and port appended.
    QCOMPARE(program.boxes.shown[0].text,
             kFailureText + QStringLiteral("\r\rDie Anfrage lief über den Proxy 127.0.0.1:%1.")
                                .arg(port));
    QVERIFY(site.server.requests().isEmpty());
}

void TestForm1Behaviour::limitWarning_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QString>("warning"); // empty: none

    // 900 of 1000 is exactly 90 %: the warning comes only above it.
    QTest::newRow("at 90 %") << "1000" << QByteArray("900") << "";
    // The page's German "900,5" appears as 900.5 in the box.
    QTest::newRow("above 90 %")
        << "1000" << QByteArray("900,5")
        << "Warnung:\r\rDas Traffic-Limit für diese Website liegt bei 1000 MB.\r"
           "Zurzeit sind bereits 900.5 MB aufgelaufen!";
    // An empty limit counts as 0 MB, so any positive traffic warns.
    QTest::newRow("empty limit") << "" << QByteArray("0,1")
                                 << "Warnung:\r\rDas Traffic-Limit für diese Website liegt "
                                    "bei 0 MB.\rZurzeit sind bereits 0.1 MB aufgelaufen!";
}

// Once per run: a second check, even with a lower limit, does not warn.
void TestForm1Behaviour::limitWarning()
{
    QFETCH(QString, limit);
    QFETCH(QByteArray, current);
    QFETCH(QString, warning);
    Site site;
    site.serve(current);
    Program program;
    program.start();
    program.enterSettings(site.server.authority(), limit);

    program.form->Btn(Form1::CheckButton)->click();
    QTRY_VERIFY(program.form->MyChart()->isVisible());
    // LimitWarningShown records that this run has warned.
    QCOMPARE(program.state.LimitWarningShown, !warning.isEmpty());
    if (warning.isEmpty()) {
        QVERIFY(program.boxes.shown.isEmpty());
        return;
    }
    QCOMPARE(program.boxes.shown.size(), 1);
    QCOMPARE(program.boxes.shown[0].text, warning);
    QCOMPARE(program.boxes.shown[0].icon, MessageBoxes::Icon::Error);
    // The warning uses the error icon and kApplicationTitle.
    QCOMPARE(program.boxes.shown[0].title, kApplicationTitle);

    // A limit of 1 MB is far exceeded, yet the second check brings no box: one warning per run.
    program.enter(LimitField, QStringLiteral("1"));
    program.form->Btn(Form1::CheckButton)->click();
    QTRY_COMPARE(site.checks(), 2);
    QTRY_VERIFY(!program.controller->inetCtrl().StillExecuting());
    QTest::qWait(50);
    QCOMPARE(program.boxes.shown.size(), 1);
}

namespace {

// Whether the tray icon shows the mark of level (the mark itself is
// tested with the tray icon).
bool trayShowsLevel(const Program &program, TrafficLevel level)
{
    // The icon expected for level, built from the window icon.
    const QIcon expected = TrayIcon::StateIcon(program.form->windowIcon(), level);
    const QIcon shown = program.controller->trayIcon().icon(0)->icon();
    // QIcon has no equality, so the 16-pixel images are compared.
    return shown.pixmap(16).toImage() == expected.pixmap(16).toImage();
}

} // namespace

// The page's current month is "Mai 2024" (1000 MB limit). A projection
// above the limit colours the tray, but the warning box keeps to the
// traffic so far.
void TestForm1Behaviour::trayShowsMonthOutlook_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<TrafficLevel>("level");
    QTest::addColumn<qreal>("extension"); // on top of the current month's bar
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("warned");

    // Midnight starting May 11: ten days of May are over and 21 of its 31 remain.
    const QDateTime tenDaysIn(QDate(2024, 5, 11), QTime(0, 0));
    // 950 MB in 10 days is 95 MB/day; 21 more days add 95 × 21 = 1995, the chart's extension, for
    // 2945; the budget (1000 − 950) / 21 ≈ 2.38 shows as 2.4, and 95 lies above it.
    QTest::newRow("above 90 %")
        << QByteArray("950") << tenDaysIn << TrafficLevel::NearLimit << 1995.0
        << "Zevur-Ezaz: 950 MB von 1000 MB (95 %)\nHochrechnung: 2945 MB zum Monatsende\n"
           "Tagesbudget: 2.4 MB/Tag für 21 Tage\nBisher 95 MB/Tag: über dem Budget"
        << true;
    // 400 / 10 = 40 MB/day, 40 × 21 = 840, 1240 in all: above the limit, so the tray shows
    // NearLimit, but 40 % brings no box; the budget is 600 / 21 ≈ 28.6.
    QTest::newRow("only the projection above the limit")
        << QByteArray("400") << tenDaysIn << TrafficLevel::NearLimit << 840.0
        << "Zevur-Ezaz: 400 MB von 1000 MB (40 %)\nHochrechnung: 1240 MB zum Monatsende\n"
           "Tagesbudget: 28.6 MB/Tag für 21 Tage\nBisher 40 MB/Tag: über dem Budget"
        << false;
    // On May 21 twenty days are over and 11 remain: 100 / 20 = 5 MB/day, 5 × 11 = 55, 155 in all;
    // the budget 900 / 11 ≈ 81.8 is above the rate, so the tip has no fourth line.
    QTest::newRow("within the limit")
        << QByteArray("100") << QDateTime(QDate(2024, 5, 21), QTime(0, 0))
        << TrafficLevel::WithinLimit << 55.0
        << "Zevur-Ezaz: 100 MB von 1000 MB (10 %)\nHochrechnung: 155 MB zum Monatsende\n"
           "Tagesbudget: 81.8 MB/Tag für 11 Tage"
        << false;
    // In June the page still names May as its current month, so no projection is made.
    QTest::newRow("page not yet in the calendar month")
        << QByteArray("100") << QDateTime(QDate(2024, 6, 11), QTime(0, 0))
        << TrafficLevel::WithinLimit << 0.0
        << "Zevur-Ezaz: 100 MB von 1000 MB (10 %)\n"
           "Keine Hochrechnung: die Seite nennt den laufenden Monat nicht"
        << false;
    // German "1.200" reads as 1200; 120 MB/day, 120 × 21 = 2520, 3720 in all; with nothing left
    // the budget shows 0.
    QTest::newRow("above the limit")
        << QByteArray("1.200") << tenDaysIn << TrafficLevel::OverLimit << 2520.0
        << "Zevur-Ezaz: 1200 MB von 1000 MB (120 %)\nHochrechnung: 3720 MB zum Monatsende\n"
           "Tagesbudget: 0 MB/Tag für 21 Tage\nBisher 120 MB/Tag: über dem Budget"
        << true;
    // The figure stands as read; no projection, budget or colour is made of it.
    QTest::newRow("negative figure")
        << QByteArray("-500") << tenDaysIn << TrafficLevel::Unknown << 0.0
        << "Zevur-Ezaz: -500 MB von 1000 MB (-50 %)\n"
           "Keine Hochrechnung: der Traffic des laufenden Monats ist negativ"
        << false;
}

void TestForm1Behaviour::trayShowsMonthOutlook()
{
    QFETCH(QByteArray, current);
    QFETCH(QDateTime, now);
    QFETCH(TrafficLevel, level);
    QFETCH(qreal, extension);
    QFETCH(QString, tip);
    QFETCH(bool, warned);
    Site site;
    site.serve(current);
    Program program;
    // The clock double supplies the date of the projection; set before the start.
    program.clock.dateTime = now;
    program.start();
    program.enterSettings(site.server.authority());
    QSystemTrayIcon *icon = program.controller->trayIcon().icon(0);
    // Before any check the tip is the plain TrayTipText and the icon neutral.
    QCOMPARE(icon->toolTip(), MainWindowController::TrayTipText());
    QVERIFY(trayShowsLevel(program, TrafficLevel::Unknown));

    program.form->Btn(Form1::CheckButton)->click();
    QTRY_VERIFY(program.form->MyChart()->isVisible());

    QCOMPARE(icon->toolTip(), tip);
    QVERIFY(trayShowsLevel(program, level));
    // No extension for the earlier month, the projected rest for the current one.
    QCOMPARE(program.form->MyChart()->projectionValues(), (QList<qreal>{0, extension}));
    QCOMPARE(program.boxes.shown.size(), warned ? 1 : 0);
    // The text view shows the figure as served.
    QVERIFY(program.form->Text1()->toPlainText().contains(QStringLiteral("mai 2024 ") + current));
}

// A failed check keeps the level of the last good one and says it failed;
// before any good check the icon stays neutral.
void TestForm1Behaviour::failedCheckOnTray_data()
{
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<TrafficLevel>("level");
    QTest::addColumn<QString>("tip");

    QTest::newRow("after a good check")
        << true << TrafficLevel::NearLimit
        << "Zevur-Ezaz: 950 MB von 1000 MB (95 %)\n"
           "Keine Hochrechnung: die Seite nennt den laufenden Monat nicht\n"
           "Die letzte Prüfung ist fehlgeschlagen.";
    QTest::newRow("first check") << false << TrafficLevel::Unknown
                                 << "Zevur-Ezaz: Prüfung fehlgeschlagen";
}

void TestForm1Behaviour::failedCheckOnTray()
{
    QFETCH(bool, checkedBefore);
    QFETCH(TrafficLevel, level);
    QFETCH(QString, tip);
    Site site;
    Program program;
    program.start();
    program.enterSettings(site.server.authority());
    if (checkedBefore) {
        // 950 MB gives a NearLimit level and one warning box.
        site.serve("950");
        program.form->Btn(Form1::CheckButton)->click();
        QTRY_COMPARE(program.boxes.shown.size(), 1);
    }
    // The next reply is not a statistics page.
    site.serveGarbage();
    program.form->Btn(Form1::CheckButton)->click();
    // One failure box more than before.
    QTRY_COMPARE(program.boxes.shown.size(), checkedBefore ? 2 : 1);
    QTRY_VERIFY(!program.controller->inetCtrl().StillExecuting());

    // After a good check the tip keeps its figures and adds the failure; before one it only
    // reports the failure.
    QCOMPARE(program.controller->trayIcon().icon(0)->toolTip(), tip);
    QVERIFY(trayShowsLevel(program, level));
}

// A result that comes in while the closing question is open waits for the
// answer: its box follows the question instead of opening on top of it.
void TestForm1Behaviour::resultWaitsForOpenBox()
{
    Site site;
    site.serve("950");
    Program program;
    program.start();
    program.enterSettings(site.server.authority());
    BoxNesting nesting;
    // Stays -1 if the first box's callback never ran.
    int shownWhileAsking = -1;
    // The end question gets No, so the program goes on.
    program.boxes.answers = {Answer::No};
    // Runs while each box is shown; only during the first one, the question, does it wait for the
    // transfer to finish and 100 ms more, then record how many boxes exist.
    program.boxes.onShow = [&] {
        nesting.open([&] {
            if (program.boxes.shown.size() != 1)
                return;
            QTRY_VERIFY(!program.controller->inetCtrl().StillExecuting());
            QTest::qWait(100);
            shownWhileAsking = program.boxes.shown.size();
        });
    };

    // The 950 MB reply will bring a warning.
    program.form->Btn(Form1::CheckButton)->click();
    program.form->Btn(Form1::EndButton)->click(); // "&Ende" while the transfer runs: the question

    // Still one box after the transfer finished: the warning did not open inside the question.
    QCOMPARE(shownWhileAsking, 1);
    // The warning follows once the question is answered.
    QTRY_COMPARE(program.boxes.shown.size(), 2);
    QCOMPARE(program.boxes.shown[0].text, MainWindowController::StillActiveQuestion());
    QVERIFY(program.boxes.shown[1].text.startsWith(QStringLiteral("Warnung:")));
    // No box was ever open inside another.
    QCOMPARE(nesting.deepest, 1);
    // No keeps the window loaded.
    QVERIFY(!program.form->isUnloaded());
}

// Autostart mode with complete settings pointed at the site.
static void startInAutostartMode(Program &program, Site &site)
{
    // The first start saves complete settings; the restart with the switch reads them and enters
    // autostart mode.
    program.start();
    program.enterSettings(site.server.authority());
    program.commandLine = QStringLiteral("/AUTOSTART");
    program.restart();
    QVERIFY(program.state.AutoStartMode);
    // Hidden or minimized, depending on the tray.
    QVERIFY(program.windowHidden());
}

void TestForm1Behaviour::pendingPasswordAtLogon_data()
{
    QTest::addColumn<bool>("domainAndLogin");
    QTest::addColumn<bool>("hiddenWhileWaiting");

    QTest::newRow("domain and login filled in: waits hidden") << true << true;
    QTest::newRow("nothing filled in: the window shows") << false << false;
}

// At logon the password is still on its way from the keyring. Only beside
// a domain and a login can its answer complete the settings; otherwise the
// window must not stay hidden waiting for it.
void TestForm1Behaviour::pendingPasswordAtLogon()
{
    QFETCH(bool, domainAndLogin);
    QFETCH(bool, hiddenWhileWaiting);
    Program program;
    program.start();
    // Only this row saves domain, login and password; the password lands in the secret store
    // double.
    if (domainAndLogin) {
        program.enterSettings(QStringLiteral("www.beispiel.de"));
        QVERIFY(program.secrets.password());
    }
    // hold keeps the secret store's answers back until answerHeld.
    program.secrets.hold = true;
    program.commandLine = kAutostartSwitch;
    program.restart();

    // The restart leaves the password request open.
    QVERIFY(program.controller->passwordPending());
    // With domain and login loaded the program waits hidden for the password; without them
    // autostart mode is dropped and the window shows.
    QCOMPARE(program.state.AutoStartMode, hiddenWhileWaiting);
    QCOMPARE(program.windowHidden(), hiddenWhileWaiting);

    program.secrets.hold = false;
    // Releases the held answer; Settle delivers it.
    program.secrets.answerHeld();
    Settle();
    QVERIFY(!program.controller->passwordPending());
    QCOMPARE(program.form->PropTB(PasswordField)->text(), domainAndLogin ? kPassword : QString());
    // The answer does not change the mode either way.
    QCOMPARE(program.state.AutoStartMode, hiddenWhileWaiting);
}

void TestForm1Behaviour::noConnectionKeepsPolling()
{
    Site site;
    site.serve("10");
    Program program;
    program.connection.online = false;
    startInAutostartMode(program, site);
    // Queries so far, made by the two starts.
    const int callsBefore = program.connection.connectionQueries;

    // Each tick asks once for a connection and, finding none, starts no check.
    program.tick(5);
    QTest::qWait(50);

    QCOMPARE(program.connection.connectionQueries, callsBefore + 5);
    QVERIFY(!program.state.AutoCheckStarted);
    QVERIFY(site.server.requests().isEmpty());
    // The program keeps waiting in autostart mode.
    QVERIFY(program.state.AutoStartMode);
}

void TestForm1Behaviour::lanConnection_data()
{
    QTest::addColumn<bool>("lanOption");
    QTest::addColumn<bool>("checks");

    QTest::newRow("without Benutze LAN: no check") << false << false;
    QTest::newRow("with Benutze LAN: check") << true << true;
}

void TestForm1Behaviour::lanConnection()
{
    QFETCH(bool, lanOption);
    QFETCH(bool, checks);

    Site site;
    site.serve("10");
    Program program;
    // The double reports a LAN connection.
    program.connection.name = QStringLiteral("LAN-Verbindung (eth0)");
    program.connection.lan = true;
    program.storeUserSetting(QStringLiteral("LAN"), lanOption ? QStringLiteral("1") : QStringLiteral("0"));
    startInAutostartMode(program, site);

    // One tick decides whether the check starts.
    program.tick();

    QCOMPARE(program.state.AutoCheckStarted, checks);
    if (checks)
        QTRY_COMPARE(site.checks(), 1);
    // Waits for any late request before the final count.
    QTest::qWait(50);
    QCOMPARE(site.checks(), checks ? 1 : 0);
}

// The next automatic check is counted from the answer to the failure box.
void TestForm1Behaviour::failedAutomaticCheckRetries()
{
    Site site;
    site.serveGarbage();
    Program program;
    startInAutostartMode(program, site);

    // The first tick finds the connection and starts the check.
    program.tick();
    QVERIFY(program.state.AutoCheckStarted);
    // The garbage page brings the failure box.
    QTRY_COMPARE(program.boxes.shown.size(), 1);
    QCOMPARE(program.boxes.shown[0].text, kFailureText);
    QCOMPARE(site.checks(), 1);

    // After the box returns, 29 ticks keep the check marked as started, the 30th ends the
    // countdown and clears it, and the 31st starts the next check.
    program.tick(29);
    QVERIFY(program.state.AutoCheckStarted);
    program.tick();
    QVERIFY(!program.state.AutoCheckStarted);
    QCOMPARE(site.checks(), 1);
    program.tick();
    QVERIFY(program.state.AutoCheckStarted);
    QTRY_COMPARE(site.checks(), 2);
    QVERIFY(program.state.AutoStartMode);
}

// A check that keeps failing at logon (here: the login is refused) while
// nobody answers: one box at a time, no check while it is open, and a new
// one after each answer.
void TestForm1Behaviour::failingChecksNeverStackBoxes()
{
    Site site;
    site.serve("10");
    Program program;
    startInAutostartMode(program, site);
    // The site now wants another password than the one sent, so each check is refused.
    site.server.setResponse(kPath, Response::page(statisticsPage("10"))
                                       .withBasicAuth(kLogin.toUtf8(), "anderes Passwort"));
    BoxNesting nesting;
    int requestsWhileOpen = 0;
    // While each box is open: 240 ticks and a short wait, counting any request they cause.
    program.boxes.onShow = [&] {
        nesting.open([&] {
            const qsizetype before = site.server.requests().size();
            // Two minutes of ticks while the box waits for an answer.
            program.tick(240);
            QTest::qWait(50);
            requestsWhileOpen += int(site.server.requests().size() - before);
        });
    };

    // Three rounds: a tick starts a check, its box appears and returns, and 30 ticks finish the
    // countdown.
    for (int answered = 1; answered <= 3; ++answered) {
        program.tick();
        QTRY_COMPARE(program.boxes.shown.size(), answered);
        program.tick(30);
    }
    QCOMPARE(nesting.deepest, 1);
    QCOMPARE(requestsWhileOpen, 0);
    QCOMPARE(site.server.requests().size(), 3 * 2); // each check: refused, answered once more, refused
    QVERIFY(program.state.AutoStartMode);
}

// A failure box left open for two minutes: the next automatic check waits
// for a full countdown after the answer, not just for the next tick.
void TestForm1Behaviour::retryCountedFromTheAnswer()
{
    Site site;
    site.serveGarbage();
    Program program;
    startInAutostartMode(program, site);
    // 240 ticks pass while the box is open; they must not count towards the retry.
    program.boxes.onShow = [&] { program.tick(240); };

    program.tick();
    QTRY_COMPARE(program.boxes.shown.size(), 1);
    // Requests so far, all from the first check.
    const qsizetype afterAnswer = site.server.requests().size();
    // 30 ticks after the answer start no request; the 31st does.
    for (int tick = 1; tick <= 30; ++tick) {
        program.tick();
        QTest::qWait(5);
        QVERIFY2(site.server.requests().size() == afterAnswer,
                 qPrintable(QStringLiteral("a request on tick %1 after the answer").arg(tick)));
    }
    program.tick();
    QTRY_COMPARE(site.server.requests().size(), afterAnswer + 1);
}

// A transfer that outlasts the status countdown and then fails does not
// end the automatic checks: they go on until one succeeds.
void TestForm1Behaviour::slowTransferKeepsRetrying()
{
    Site site;
    site.serveStall();
    Program program;
    startInAutostartMode(program, site);
    // Shortens the transfer's timeout to 300, so the stalled reply fails within the test.
    program.controller->inetCtrl().setRequestTimeout(300);

    program.tick();
    QTRY_COMPARE(site.server.requests().size(), 1);
    // 40 ticks, past the 30-tick status countdown: the check stays started and no second request
    // goes out.
    program.tick(40);
    QVERIFY(program.state.AutoCheckStarted);
    QCOMPARE(site.server.requests().size(), 1);
    QTRY_COMPARE(program.boxes.shown.size(), 1); // the transfer gave up

    // From now on the site sends a proper page.
    site.serve("10");
    // The countdown that follows the failure box.
    program.tick(30);
    QVERIFY(!program.state.AutoCheckStarted);
    // The next tick's check succeeds and ends autostart mode.
    program.tick();
    QTRY_VERIFY(!program.state.AutoStartMode);
    QCOMPARE(site.checks(), 2); // the stalled one and the one that succeeded
    // Only the failure box; 10 MB brings no warning.
    QCOMPARE(program.boxes.shown.size(), 1);
}

void TestForm1Behaviour::successEndsAutostartMode_data()
{
    QTest::addColumn<bool>("autostop");
    QTest::newRow("without Autostop") << false;
    QTest::newRow("with Autostop: the program ends") << true;
}

void TestForm1Behaviour::successEndsAutostartMode()
{
    QFETCH(bool, autostop);

    Site site;
    site.serve("10");
    Program program;
    program.storeUserSetting(QStringLiteral("AutoUnload"), autostop ? QStringLiteral("1") : QStringLiteral("0"));
    startInAutostartMode(program, site);

    // One tick starts the check, and its success ends autostart mode.
    program.tick();
    QTRY_VERIFY(!program.state.AutoStartMode);
    QVERIFY(!program.state.AutoCheckStarted);
    // With Autostop the window unloads, programEnded fires and the tray icon goes.
    QCOMPARE(program.form->isUnloaded(), autostop);
    QCOMPARE(program.ended->count(), autostop ? 1 : 0);
    QVERIFY(program.boxes.shown.isEmpty());
    if (autostop) {
        QCOMPARE(program.controller->trayIcon().icon(0), nullptr);
        return;
    }
    // Without Autostop 40 more ticks start no further check, and the window stays hidden.
    program.tick(40);
    QTest::qWait(50);
    QCOMPARE(site.checks(), 1);
    QVERIFY(program.windowHidden());
}

// The warning stays open, and the program running, for as long as nobody
// answers it; no further check starts meanwhile. Then Autostop ends it.
void TestForm1Behaviour::autostopWaitsForWarning()
{
    Site site;
    site.serve("950");
    Program program;
    program.storeUserSetting(QStringLiteral("AutoUnload"), QStringLiteral("1"));
    startInAutostartMode(program, site);
    program.form->Ticker()->start(); // the real ticks, too
    bool runningWhileOpen = false;
    int requestsWhileOpen = -1;
    // While the warning is open: 200 hand ticks and 1.2 s of real ticks, then it records whether
    // the program still runs and how many requests went out.
    program.boxes.onShow = [&] {
        const qsizetype before = site.server.requests().size();
        program.tick(200); // far longer than the status countdown
        QTest::qWait(1200);
        runningWhileOpen = !program.form->isUnloaded() && program.ended->isEmpty();
        requestsWhileOpen = int(site.server.requests().size() - before);
    };

    program.tick();
    QTRY_COMPARE(program.boxes.shown.size(), 1);
    QVERIFY(program.boxes.shown[0].text.startsWith(QStringLiteral("Warnung:")));
    QVERIFY(runningWhileOpen);
    QCOMPARE(requestsWhileOpen, 0);
    // Once the box returns, Autostop unloads the window.
    QTRY_VERIFY(program.form->isUnloaded());
    QCOMPARE(program.ended->count(), 1);
    QCOMPARE(site.checks(), 1);
}

// The real ticker runs only while a tick has something to do: a check's
// status countdown, the automatic check looking for a connection, the
// countdown to the next automatic check after a failure. A running
// automatic check waits for its result, not for ticks.
void TestForm1Behaviour::tickerRestsWhileNothingIsDue()
{
    Site site;
    site.serveStall();
    Program program;
    program.start();
    QTimer *ticker = program.form->Ticker();
    ticker->start(); // the real ticks
    // A tick with nothing due stops the real ticker.
    program.tick();
    QVERIFY(!ticker->isActive());

    program.enterSettings(site.server.authority());
    // A check starts the status countdown and with it the ticker.
    program.form->Btn(Form1::CheckButton)->click();
    QVERIFY(ticker->isActive());
    program.tick(29);
    QVERIFY(ticker->isActive());
    // The 30th tick clears the status; nothing else is due, so the ticker stops.
    program.tick();
    QCOMPARE(program.form->statusText(), QStringLiteral(" "));
    QVERIFY(!ticker->isActive());

    // Offline, so the next program's automatic check has to look for a connection.
    program.connection.online = false;
    startInAutostartMode(program, site);
    program.controller->inetCtrl().setRequestTimeout(300);
    // The restart made a new form, so its ticker is fetched anew.
    ticker = program.form->Ticker();
    ticker->start();
    program.tick();
    QVERIFY(ticker->isActive()); // looking for a connection
    program.connection.online = true;
    // Back online: within these ticks the check starts, and while it waits for its result the
    // ticker rests.
    program.tick(30);
    QVERIFY(program.state.AutoCheckStarted);
    QVERIFY(!ticker->isActive()); // the check runs, the countdown is over
    // The stalled transfer fails after 300 and brings the box.
    QTRY_COMPARE(program.boxes.shown.size(), 1); // the transfer gave up
    QVERIFY(ticker->isActive()); // the countdown to the next check
    // 30 ticks of countdown; then the automatic check looks for a connection again.
    program.tick(30);
    QVERIFY(!program.state.AutoCheckStarted);
    QVERIFY(ticker->isActive()); // looking for a connection again
}

void TestForm1Behaviour::trayPressShowsWindow()
{
    Site site;
    Program program;
    // Offline, so no check can end autostart mode before the press.
    program.connection.online = false;
    startInAutostartMode(program, site);

    // A plain click on the tray icon.
    emit program.controller->trayIcon().icon(0)->activated(QSystemTrayIcon::Trigger);

    QVERIFY(program.form->isVisible());
    QVERIFY(!program.state.AutoStartMode);
}

// Without a tray the waiting window sits minimized; bringing it back from
// the taskbar opens it, as the tray icon would.
void TestForm1Behaviour::restoringWithoutTrayEndsAutostartMode()
{
    Site site;
    Program program;
    // No tray, so the waiting window sits minimized.
    program.trayHost.setPresent(false);
    program.connection.online = false;
    startInAutostartMode(program, site);
    QVERIFY(program.form->isMinimized());

    // showNormal stands for restoring the window from the taskbar.
    program.form->showNormal();

    QVERIFY(!program.state.AutoStartMode);
}

// A panel that starts after the program (at logon) gets the icon, and the
// window waiting minimized for it moves there, unless the user has opened
// it meanwhile.
void TestForm1Behaviour::trayAppearingLater_data()
{
    QTest::addColumn<bool>("restoredFirst");

    QTest::newRow("waiting: moves to the tray") << false;
    QTest::newRow("restored from the taskbar: stays") << true;
}

void TestForm1Behaviour::trayAppearingLater()
{
    QFETCH(bool, restoredFirst);

    Site site;
    Program program;
    program.trayHost.setPresent(false);
    program.connection.online = false;
    startInAutostartMode(program, site);
    // No icon while the panel is missing.
    QCOMPARE(program.controller->trayIcon().icon(0), nullptr);
    if (restoredFirst)
        program.form->showNormal();

    // The panel arrives: the icon is created, and a window still waiting minimized hides into the
    // tray.
    program.trayHost.setPresent(true);

    QVERIFY(program.controller->trayIcon().icon(0));
    QCOMPARE(program.form->isVisible(), restoredFirst);
    // Restoring first ended autostart mode; otherwise the mode stays.
    QCOMPARE(program.state.AutoStartMode, !restoredFirst);
}

void TestForm1Behaviour::endWithRunningTransfer_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("No: goes on") << Answer::No;
    QTest::newRow("Yes: ends") << Answer::Yes;
}

void TestForm1Behaviour::endWithRunningTransfer()
{
    QFETCH(Answer, answer);

    Site site;
    site.serveStall();
    Program program;
    program.start();
    program.enterSettings(site.server.authority());
    program.form->Btn(Form1::CheckButton)->click();
    // The stalled transfer is running.
    QTRY_COMPARE(site.server.requests().size(), 1);
    InetCtrl &inet = program.controller->inetCtrl();
    QVERIFY(inet.StillExecuting());
    // The double answers the question with this.
    program.boxes.answers = {answer};

    program.form->Btn(Form1::EndButton)->click();

    // Ende during a transfer asks exactly once.
    QCOMPARE(program.boxes.shown.size(), 1);
    const RecordingMessageBoxes::Shown &question = program.boxes.shown[0];
    QCOMPARE(question.text,
             QStringLiteral("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?"));
    QCOMPARE(question.icon, MessageBoxes::Icon::Question);
    QCOMPARE(question.buttons, MessageBoxes::Buttons::YesNo);
    // No is the default button.
    QCOMPARE(question.defaultAnswer, Answer::No);
    QCOMPARE(question.title, QStringLiteral("Zevurezaz"));

    const bool ends = answer == Answer::Yes;
    QCOMPARE(program.form->isUnloaded(), ends);
    QCOMPARE(program.form->isVisible(), !ends);
    // Yes stops the transfer as well as the program; No leaves it running.
    QCOMPARE(inet.StillExecuting(), !ends);
    QCOMPARE(program.ended->count(), ends ? 1 : 0);
    QCOMPARE(program.controller->trayIcon().icon(0) == nullptr, ends);
}

void TestForm1Behaviour::endWithoutTransferAsksNothing()
{
    Program program;
    program.start();

    // Without a transfer Ende ends at once, asks nothing and removes the tray icon.
    program.form->Btn(Form1::EndButton)->click();

    QVERIFY(program.boxes.shown.isEmpty());
    QVERIFY(program.form->isUnloaded());
    QVERIFY(!program.form->isVisible());
    QCOMPARE(program.ended->count(), 1);
    QCOMPARE(program.controller->trayIcon().icon(0), nullptr);
}

void TestForm1Behaviour::endOfSessionDoesNotAsk_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("duringQuestion");

    // The reason is passed to EndProgramNow as an int.
    QTest::newRow("session end") << int(Form1::SessionEnd) << false;
    QTest::newRow("termination") << int(Form1::TaskManager) << false;
    // The termination comes while the end question is open.
    QTest::newRow("termination while the question is open") << int(Form1::TaskManager) << true;
}

void TestForm1Behaviour::endOfSessionDoesNotAsk()
{
    QFETCH(int, reason);
    QFETCH(bool, duringQuestion);

    Site site;
    site.serveStall();
    Program program;
    program.start();
    program.enterSettings(site.server.authority());
    // Set without Validate, so only the end of the program can save it.
    program.form->PropTB(LimitField)->setText(QStringLiteral("777"));
    program.form->Btn(Form1::CheckButton)->click();
    QTRY_COMPARE(site.server.requests().size(), 1);

    if (duringQuestion) {
        program.boxes.answers = {Answer::No};
        // During the question the program is ended; the queued No never takes effect.
        program.boxes.onShow = [&] { program.controller->EndProgramNow(reason); };
        program.form->Btn(Form1::EndButton)->click();
        QCOMPARE(program.boxes.shown.size(), 1);
    } else {
        // Ended directly: no question at all.
        program.controller->EndProgramNow(reason);
        QVERIFY(program.boxes.shown.isEmpty());
    }

    QVERIFY(program.form->isUnloaded());
    // The forced end stops the transfer too.
    QVERIFY(!program.controller->inetCtrl().StillExecuting());
    QCOMPARE(program.ended->count(), 1);
    // Clears the callback so the next start's boxes do not end it again.
    program.boxes.onShow = {};
    // A fresh start on the same files shows the limit saved during the forced end.
    program.start();
    QCOMPARE(program.form->PropTB(LimitField)->text(), QStringLiteral("777"));
}

// Typed, never validated, then "&Ende": the next start has it.
void TestForm1Behaviour::unsavedFieldsSavedOnUnload()
{
    Program program;
    program.start();
    // setText only, without Validate, so nothing is saved while typing.
    program.form->PropTB(DomainField)->setText(QStringLiteral("www.beispiel.de"));
    program.form->PropTB(PasswordField)->setText(kPassword);

    program.form->Btn(Form1::EndButton)->click();
    QVERIFY(program.form->isUnloaded());

    program.start();
    QCOMPARE(program.form->PropTB(DomainField)->text(), QStringLiteral("www.beispiel.de"));
    QCOMPARE(program.form->PropTB(PasswordField)->text(), kPassword);
    // The login was never typed and stays empty.
    QCOMPARE(program.form->PropTB(LoginField)->text(), QString());
}

// Saving writes a new random salt each time (seeded by the clock): an
// unchanged file shows that nothing was written.
void TestForm1Behaviour::unchangedFieldsNotRewrittenOnUnload()
{
    Program program;
    // The password also goes into the INI file, so the whole file can be compared.
    program.secrets.available = false;
    program.start();
    program.enterSettings(QStringLiteral("www.beispiel.de"));
    // The restart loads what was saved; ending now has nothing new to save.
    program.restart();
    QFile ini(program.iniBesideProgram());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();

    // A later clock would give any rewrite a different salt and so different bytes.
    program.clock.seconds += 1234.5;
    program.form->Btn(Form1::EndButton)->click();

    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), before);
}

// A stored password longer than the field holds: the field shows it cut,
// and closing the window must not write that cut copy over it.
void TestForm1Behaviour::passwordLongerThanFieldNotRewritten()
{
    Program program;
    program.start();
    program.enterSettings(QStringLiteral("www.beispiel.de"));
    // The key under which the secret store double holds the password.
    const QString entry = program.secrets.entries.firstKey();
    // Ten characters longer than the field's maxLength.
    const QString longest(program.form->PropTB(PasswordField)->maxLength() + 10, u'p');
    // Replaced directly in the double's store, so the next start loads it.
    program.secrets.entries[entry] = longest;
    program.restart();
    // The field cuts it to maxLength.
    QCOMPARE(program.form->PropTB(PasswordField)->text().size(),
             program.form->PropTB(PasswordField)->maxLength());
    // Write requests so far.
    const int writes = program.secrets.writesAsked;

    program.form->Btn(Form1::EndButton)->click();
    // Lets any write asked for during the end reach the store.
    Settle();
    QCOMPARE(program.secrets.writesAsked, writes);
    // The full password stays stored.
    QCOMPARE(program.secrets.entries.value(entry), longest);
}

QTEST_MAIN(TestForm1Behaviour)
#include "tst_form1behaviour.moc"
