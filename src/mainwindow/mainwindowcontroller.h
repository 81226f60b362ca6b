#pragma once

#include "common/trackedmessageboxes.h"
#include "settings/fieldstore.h"
#include "settings/fields.h"
#include "traffic/outlooktexts.h"
#include "traffic/checkresult.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class AboutDialogLauncher;
class AppSettings;
class Autostart;
class AutostartEntry;
class CheckCycle;
class Clock;
class ConnectionMonitor;
class Form1;
class HistoryWindow;
class TrafficHistory;
class InetCtrl;
class IniStore;
class MessageBoxes;
class PasswordLoader;
class SecretStore;
class ShellOpener;
class TrayHost;
class TrayIcon;
struct AppState;

// Everything outside the main window that its behaviour reaches. main()
// hands in the real ones, a test its doubles and temporary directories.
struct MainWindowSeams {
    MessageBoxes &boxes;
    SecretStore &secrets;
    const Clock &clock;
    ConnectionMonitor &connection;
    AutostartEntry &autostartEntry;
    ShellOpener &opener;
    AppSettings &settings;          // the per-user settings store
    TrayHost &trayHost;             // the desktop's notification area
    QString programDirectory;       // AppDirectory(): the INI file and the help beside the program
    QString userConfigDirectory;    // UserConfigDirectory(): the INI file when the above is read-only
    QString installedDataDirectory; // InstalledDataDirectory(): the help of an installed program
    QString exePath;                // ExePath(): what the autostart entry starts
    QString commandLine;            // the arguments after the program's name, joined by blanks
    QString historyFile;            // HistoryFilePath(): the history of checks; empty: none is kept
    // Asks where to export the history as CSV (suggesting a file name);
    // empty when the user cancels. Empty: a file dialog asks.
    std::function<QString(QWidget *parent, const QString &suggested)> askExportFile = {};
};

// The behaviour of the main window Form1: the start-up sequence, the command
// row, saving the fields, the option boxes, the ticker with the automatic
// check and the status countdown, the close request and the unload. Form1
// only lays out the controls and raises their events; this object owns the
// transfer, the check cycle, the tray icon and the About dialog.
//
// The check cycle only reports; this object decides what the user sees of a
// result (chart, limit warning, failure box) and whether the program ends
// (Autostop), always from the event loop, never from inside the check. At
// most one box of the program is open at a time: no automatic check starts
// while one is, and a result that arrives meanwhile waits for its answer.
//
// The program ends when programEnded() is raised: main() quits its event
// loop then. That happens once Form1 is unloaded and no About dialog is
// open (the dialog may outlive the main window), or at once at the end of
// the desktop session or on a termination request.
class MainWindowController : public QObject {
    Q_OBJECT
public:
    enum class StartResult {
        Running, // the window is shown, or hidden in autostart mode
        Refused, // the system lacks the connection functions: end at once
    };

    // form and state must outlive this object.
    MainWindowController(Form1 &form, AppState &state, MainWindowSeams seams,
                         QObject *parent = nullptr);
    ~MainWindowController() override;

    // The start-up sequence (Form1's load). Runs once. On Refused nothing was
    // read or written and nothing is shown; the caller ends the program.
    StartResult Load();

    // Form1's handlers, connected by the constructor; public so that tests
    // can drive them one step at a time.
    void BtnClick(int index);
    void Validate(int index);
    void Tick();
    // The close request: true cancels it.
    bool QueryUnload(int reason);
    void Form_Unload();
    void AutoStartChkClick();
    void AutoUnloadChkClick();
    void UsingLANChkClick();
    void ProxyChkClick();
    void Image1Click();
    // Opens the history window, or brings it to the front, with the
    // history of the site the domain field names.
    void HistoryBtnClick();

    // Enables "Benutze Prox&y" only together with "Benutze &LAN" and opens
    // the proxy dialog when the proxy option is on after start-up.
    void ServeDependenciesLANtoPROXY();

    // Applies the result of a check: the tray icon's state, chart (with the
    // month-end projection), listing and the limit warning once per run, or
    // the failure box; then, in autostart mode, Autostop or the countdown to
    // the next automatic check.
    void EvaluateStatistics(const CheckResult &result);

    // The end of the desktop session (reason Form1::SessionEnd) or a
    // termination request (Form1::TaskManager): unloads the window without
    // asking, since nobody can answer then, and ends the program.
    void EndProgramNow(int reason);

    InetCtrl &inetCtrl() const { return *m_inet; }
    TrayIcon &trayIcon() const { return *m_tray; }
    AboutDialogLauncher &aboutDialog() const { return *m_about; }
    // The history window; null until it is first opened.
    HistoryWindow *historyWindow() const;

    // The password is still on its way from the secret store: no check may
    // start with the empty field.
    bool passwordPending() const;

    // The tip of the tray icon.
    static QString TrayTipText();
    // The question before a running transfer is abandoned.
    static QString StillActiveQuestion();

signals:
    void programEnded();

private:
    void connectForm();
    void showSettingsFileNotice(const QString &folderNotice);
    void loadFields();
    void showLoaded(int index, const QString &text);
    void takeSaveOutcome(int index, const QString &text, const FieldStore::SaveOutcome &outcome);
    void loadPassword();
    void takePassword(const QString &text, const QString &statusText);
    void loadOptions();
    void decideAutoStartMode();
    void addTrayIcon();
    CheckRequest currentRequest() const;
    bool settingsComplete() const;
    bool startCheck();
    void startAutomaticCheck();
    void countDownToRetry();
    bool tickDue() const;
    void restTickerUnlessDue();
    void applyPendingResult();
    void showFailure();
    void showSuccess(const CheckResult &result, const MonthOutlook &outlook);
    void showTrayStatus(const TrayStatus &status);
    void recordInHistory(const StatisticsResult &statistics, const QDateTime &now,
                         MonthOutlook &outlook);
    void fillHistoryWindow();
    void exportHistory();
    void saveChangedFields();
    void enableCheckButton();
    void endWhenNoWindowLeft();
    void endProgram();
    void showMainWindow();
    bool lanChecked() const;

    Form1 &m_form;
    AppState &m_state;
    MainWindowSeams m_seams;
    TrackedMessageBoxes m_boxes;
    InetCtrl *m_inet;
    CheckCycle *m_cycle;
    TrayIcon *m_tray;
    AboutDialogLauncher *m_about;
    std::unique_ptr<IniStore> m_ini;
    std::unique_ptr<FieldStore> m_fields;
    PasswordLoader *m_passwordLoader = nullptr;
    std::unique_ptr<Autostart> m_autostart;
    // Opened on the first check or the first look into it, never at start-up.
    std::unique_ptr<TrafficHistory> m_history;
    QPointer<HistoryWindow> m_historyWindow;
    // What each field held when it was last loaded or saved: an edit that
    // differs and was never validated is saved when the window is unloaded.
    std::array<QString, kFieldCount> m_savedText;
    // The proxy the running check goes through, "name:port"; empty for the
    // system's configuration. A failure names it.
    QString m_checkProxy;
    // A result that came while a box was open, applied once it is answered.
    std::optional<CheckResult> m_pendingResult;
    // The tray's state after the last successful check; a failed check
    // keeps its level. None before the first one: the start-up tip stays.
    std::optional<TrayStatus> m_lastChecked;
    // Ticks since a failed automatic check was answered; none while no
    // retry is due. The next automatic check starts when it runs out.
    std::optional<int> m_retryTicks;
    bool m_loaded = false;
    bool m_ended = false;
};
