#include "check/headlessdispatch.h"
#include "common/appstate.h"
#include "common/processprotection.h"
#include "common/messageboxes.h"
#include "desktop/autostartentry.h"
#include "desktop/buildsettings.h"
#include "desktop/connectionmonitor.h"
#include "desktop/buildsettings.h"
#include "desktop/desktopservicesopener.h"
#include "desktop/onlinehelp.h"
#include "desktop/terminationwatcher.h"
#include "desktop/trayhost.h"
#include "history/traffichistory.h"
#include "mainwindow/caretblink.h"
#include "mainwindow/form1.h"
#include "mainwindow/mainwindowcontroller.h"
#include "common/qtgermantexts.h"
#include "mainwindow/qtmessageboxes.h"
#include "mainwindow/sessionrestore.h"
#include "settings/appsettings.h"
#include "settings/clock.h"
#include "settings/keychainsecretstore.h"
#include "settings/paths.h"

#include <QApplication>
#include <QSessionManager>
#include <QStringList>

namespace {

// The command line as one text, as the autostart entry passes it: every
// argument after the program's name, separated by blanks.
QString commandLineText()
{
    return QCoreApplication::arguments().mid(1).join(u' ');
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything reads the password, in the window and the headless check alike.
    ProtectProcessMemory();
    // Command-line options ("--check" ...) run without any window or display.
    if (const std::optional<int> exitCode = HeadlessDispatch(argc, argv))
        return *exitCode;
    QApplication app(argc, argv);
    // The per-user settings, the INI file and the secret store name their
    // stores themselves; these only name the process (the organisation as
    // the settings store does) and let the desktop match the window to the
    // program's desktop entry.
    QCoreApplication::setOrganizationName(kSettingsApplicationName);
    QCoreApplication::setApplicationName(kProgramTitle);
    QGuiApplication::setDesktopFileName(kApplicationId);
    // The main window hides to the tray and the About dialog may outlive it:
    // the controller says when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!InstallQtGermanTexts())
        qWarning("Qt's German texts (qtbase_de) are missing: buttons stay English");
    // Only the autostart entry starts the program at login.
    KeepOutOfSessionRestore(app);
    // The domain field has the focus from the start: its caret must not
    // keep waking the resting program.
    CaretBlinkTimeout caretBlink;

    KeychainSecretStore secrets;
    SystemClock clock;
    const std::unique_ptr<ConnectionMonitor> connection = CreatePlatformConnectionMonitor();
    const std::unique_ptr<AutostartEntry> autostartEntry = CreatePlatformAutostartEntry();
    DesktopServicesOpener opener;
    const std::unique_ptr<TrayHost> trayHost = CreatePlatformTrayHost();
    AppSettings settings;
    AppState state;

    Form1 form;
    QtMessageBoxes boxes(&form);
    const QString programDirectory = AppDirectory();
    MainWindowController controller(form, state,
                                    {
                                        .boxes = boxes,
                                        .secrets = secrets,
                                        .clock = clock,
                                        .connection = *connection,
                                        .autostartEntry = *autostartEntry,
                                        .opener = opener,
                                        .settings = settings,
                                        .trayHost = *trayHost,
                                        .programDirectory = programDirectory,
                                        .userConfigDirectory = UserConfigDirectory(),
                                        .installedDataDirectory =
                                            InstalledDataDirectory(programDirectory),
                                        .exePath = ExePath(),
                                        .commandLine = commandLineText(),
                                        .historyFile = HistoryFilePath(),
                                    });
    // Queued, so that the handler that ends the program returns first.
    QObject::connect(&controller, &MainWindowController::programEnded, &app,
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    // The end of the desktop session and a termination request cannot wait
    // for an answer: the window is unloaded without the question.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &controller,
                     [&controller](QSessionManager &) {
                         controller.EndProgramNow(Form1::SessionEnd);
                     });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller,
                     [&controller] { controller.EndProgramNow(Form1::SessionEnd); });
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &controller,
                     [&controller] { controller.EndProgramNow(Form1::TaskManager); });

    if (controller.Load() == MainWindowController::StartResult::Refused)
        return 1;
    return app.exec();
}
