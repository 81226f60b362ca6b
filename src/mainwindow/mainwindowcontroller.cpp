#include "mainwindow/mainwindowcontroller.h"

#include "common/appstate.h"
#include "common/messageboxes.h"
#include "desktop/autostart.h"
#include "desktop/connection.h"
#include "desktop/onlinehelp.h"
#include "desktop/shellopen.h"
#include "desktop/showmainwindow.h"
#include "desktop/trayicon.h"
#include "check/historyreport.h"
#include "common/safefile.h"
#include "history/historywindow.h"
#include "history/monthcurve.h"
#include "history/traffichistory.h"
#include "mainwindow/aboutdialoglauncher.h"
#include "mainwindow/form1.h"
#include "mainwindow/optionbox.h"
#include "settings/appsettings.h"
#include "settings/clock.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "settings/passwordloader.h"
#include "settings/paths.h"
#include "settings/proxysettings.h"
#include "settings/settingvalue.h"
#include "traffic/checkcycle.h"
#include "traffic/checkmessages.h"
#include "traffic/inetctrl.h"
#include "traffic/monthoutlook.h"
#include "traffic/numbers.h"
#include "traffic/statisticspage.h"
#include "traffic/transferproxy.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace {

constexpr int kTrayIconNumber = 0;
// The status line is cleared this many ticks after a request starts; a
// failed automatic check is repeated as long after its box was answered.
constexpr int kStatusTicks = 30;

// Added to the failure message of a check through the entered proxy, which
// may be the untouched default.
const QString kThroughProxyText = QStringLiteral("\r\rDie Anfrage lief über den Proxy %1.");

} // namespace

MainWindowController::MainWindowController(Form1 &form, AppState &state, MainWindowSeams seams,
                                           QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_state(state)
    , m_seams(std::move(seams))
    , m_boxes(m_seams.boxes)
    , m_inet(new InetCtrl(this))
    , m_cycle(new CheckCycle(*m_inet, m_state.LimitWarningShown, this))
    , m_tray(new TrayIcon(m_seams.trayHost, this))
    , m_about(new AboutDialogLauncher(DesktopAboutEnvironment(m_seams.opener), this))
    , m_ini(std::make_unique<IniStore>())
    , m_autostart(std::make_unique<Autostart>(m_seams.autostartEntry, m_boxes, m_seams.exePath))
    , m_history(m_seams.historyFile.isEmpty()
                    ? nullptr
                    : std::make_unique<TrafficHistory>(m_seams.historyFile))
{
    connectForm();
    connect(m_cycle, &CheckCycle::statusChanged, &m_form, &Form1::setStatusText);
    // Queued: the result is applied from the event loop, after the check has
    // returned, so a box or Autostop never runs inside the check.
    connect(m_cycle, &CheckCycle::finished, this, &MainWindowController::EvaluateStatistics,
            Qt::QueuedConnection);
    // Queued as well: the handler runs after the box's own caller has returned.
    m_boxes.setAllClosedHandler([this] {
        if (m_pendingResult)
            QMetaObject::invokeMethod(this, &MainWindowController::applyPendingResult,
                                      Qt::QueuedConnection);
    });
}

MainWindowController::~MainWindowController()
{
    m_form.setQueryUnload({});
}

// The option boxes must be connected before the start-up sets them: the
// start-up relies on their click handlers running when it changes a box.
void MainWindowController::connectForm()
{
    connect(&m_form, &Form1::BtnClick, this, &MainWindowController::BtnClick);
    connect(&m_form, &Form1::Validate, this, &MainWindowController::Validate);
    connect(&m_form, &Form1::Tick, this, &MainWindowController::Tick);
    connect(&m_form, &Form1::Unloading, this, &MainWindowController::Form_Unload);
    connect(&m_form, &Form1::AutoStartChkClick, this, &MainWindowController::AutoStartChkClick);
    connect(&m_form, &Form1::AutoUnloadChkClick, this,
            &MainWindowController::AutoUnloadChkClick);
    connect(&m_form, &Form1::UsingLANChkClick, this, &MainWindowController::UsingLANChkClick);
    connect(&m_form, &Form1::ProxyChkClick, this, &MainWindowController::ProxyChkClick);
    connect(&m_form, &Form1::Image1Click, this, &MainWindowController::Image1Click);
    connect(&m_form, &Form1::HistoryBtnClick, this, &MainWindowController::HistoryBtnClick);
    connect(&m_form, &Form1::Restored, this, [this] {
        m_state.AutoStartMode = false;
        m_tray->windowBroughtBack();
    });
    m_form.setQueryUnload([this](int reason) { return QueryUnload(reason); });
}

QString MainWindowController::TrayTipText()
{
    return u' ' + kProgramTitle + QStringLiteral(": Klicken für Dialog ... ");
}

QString MainWindowController::StillActiveQuestion()
{
    return QStringLiteral("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?");
}

MainWindowController::StartResult MainWindowController::Load()
{
    Q_ASSERT(!m_loaded);
    m_form.setWindowTitle(kProgramTitle);
    if (!InternetFunctionsPresent(m_state.InternetApiLevel, m_seams.connection, m_boxes))
        return StartResult::Refused;
    m_form.sizeChartToLayer();
    QString folderNotice;
    m_state.IniPath = ResolveIniPath(m_seams.programDirectory, m_seams.userConfigDirectory,
                                     InstallPrefixes(), &folderNotice);
    showSettingsFileNotice(folderNotice);
    loadFields();
    enableCheckButton();
    m_autostart->CheckAutostartEntry(*m_form.AutoStartChk());
    loadOptions();
    decideAutoStartMode();
    addTrayIcon();
    if (m_state.AutoStartMode)
        m_tray->hideOrMinimize(m_form);
    m_state.FormReady = true;
    m_loaded = true;
    restTickerUnlessDue();
    if (!m_state.AutoStartMode)
        m_form.show();
    return StartResult::Running;
}

// Said once, before the fields load: a settings file that is left alone,
// or why the one beside the program is not used.
void MainWindowController::showSettingsFileNotice(const QString &folderNotice)
{
    const IniStore::FileState state = m_ini->IniFileState(m_state.IniPath);
    if (IniStore::LeftAlone(state)) {
        m_cycle->ShowStatus(kIniFileUnusedText.toString().arg(
            IniStore::FileStateText(state), QDir::toNativeSeparators(m_state.IniPath)));
    } else if (!folderNotice.isEmpty()) {
        m_cycle->ShowStatus(folderNotice);
    }
}

void MainWindowController::loadFields()
{
    m_fields = std::make_unique<FieldStore>(*m_ini, m_seams.secrets, m_seams.clock,
                                            m_state.IniPath);
    connect(m_fields.get(), &FieldStore::statusChanged, m_cycle, &CheckCycle::ShowStatus);
    for (int index = DomainField; index < PasswordField; ++index) {
        const FieldStore::LoadOutcome loaded = m_fields->LoadField(index);
        showLoaded(index, loaded.text);
        if (!loaded.statusText.isEmpty())
            m_cycle->ShowStatus(loaded.statusText);
    }
    loadPassword();
}

// What the field shows counts as saved, so that a text the field cuts is
// never written back in its cut form.
void MainWindowController::showLoaded(int index, const QString &text)
{
    QLineEdit *field = m_form.PropTB(index);
    field->setText(text);
    m_savedText[index] = field->text();
}

// Steps 8 to 12 of the start-up, in their order: each box's click handler
// runs when its value changes and relies on what the earlier steps set.
void MainWindowController::loadOptions()
{
    AppSettings &settings = m_seams.settings;
    m_form.AutoUnloadChk()->setValue(
        OptionBoxValue(settings.GetAppSetting(kAutoUnloadKey, OptionBox::Unchecked)));
    m_form.ProxyChk()->setValue(
        OptionBoxValue(settings.GetAppSetting(kUseProxyKey, OptionBox::Unchecked)));
    LoadProxySettings(m_state.Proxy, settings);
    m_form.UsingLANChk()->setValue(
        OptionBoxValue(settings.GetAppSetting(kLanKey, OptionBox::Unchecked)));
}

// Only the switch alone selects autostart mode: anything else on the
// command line is a start by hand.
void MainWindowController::decideAutoStartMode()
{
    // A password still on its way from the secret store completes the
    // settings only beside a domain and a login: otherwise no answer of the
    // store could make them complete, and the window would stay hidden.
    const CheckRequest request = currentRequest();
    const bool completeOnceLoaded =
        passwordPending() && !request.domain.isEmpty() && !request.login.isEmpty();
    m_state.AutoStartMode = m_seams.commandLine.trimmed().toUpper() == kAutostartSwitch
                            && (settingsComplete() || completeOnceLoaded);
}

// The tray's press takes the place of the window hook: it is connected here
// and simply dropped again when the window is unloaded.
void MainWindowController::addTrayIcon()
{
    connect(m_tray, &TrayIcon::pressed, this, &MainWindowController::showMainWindow);
    m_tray->TrayAdd(kTrayIconNumber, m_form.windowIcon(), TrayTipText());
}

void MainWindowController::BtnClick(int index)
{
    switch (index) {
    case Form1::CheckButton:
        startCheck();
        break;
    case Form1::OkButton:
        m_tray->hideOrMinimize(m_form);
        break;
    case Form1::InfoButton:
        m_about->ShowAboutDialog();
        break;
    case Form1::HelpButton: {
        QString path;
        OpenOnlineHelp(path, false, {m_seams.programDirectory, m_seams.installedDataDirectory},
                       m_seams.opener, m_boxes);
        break;
    }
    case Form1::EndButton:
        m_form.Unload(Form1::ClosedByProgram);
        break;
    default:
        break;
    }
}

CheckRequest MainWindowController::currentRequest() const
{
    return {.domain = m_form.fieldText(DomainField),
            .login = m_form.fieldText(LoginField),
            .password = m_form.fieldText(PasswordField),
            .limitField = m_form.fieldText(LimitField)};
}

bool MainWindowController::settingsComplete() const
{
    return CheckCycle::SettingsComplete(currentRequest());
}

// Returns whether the check started (not while one runs or the settings are
// incomplete).
bool MainWindowController::startCheck()
{
    if (passwordPending())
        return false;
    const bool useProxy =
        ProxyInUse(m_form.ProxyChk()->value(), m_form.UsingLANChk()->value());
    const ProxyEntry &proxy = m_state.Proxy;
    m_inet->setProxy(TransferProxy(useProxy, proxy.name, proxy.port));
    if (!m_cycle->StartTrafficRequest(currentRequest()))
        return false;
    m_checkProxy = useProxy ? QStringLiteral("%1:%2").arg(proxy.name).arg(proxy.port) : QString();
    m_state.StatusTicks = 0;
    m_state.StatusTimerActive = true;
    restTickerUnlessDue();
    return true;
}

void MainWindowController::Validate(int index)
{
    if (!m_fields || index < 0 || index >= kFieldCount)
        return;
    const QString text = m_form.fieldText(index);
    enableCheckButton();
    if (index != PasswordField) {
        takeSaveOutcome(index, text, m_fields->SaveField(index, text));
        return;
    }
    m_fields->SavePassword(text, [this, text](const FieldStore::SaveOutcome &outcome) {
        takeSaveOutcome(PasswordField, text, outcome);
    });
}

void MainWindowController::takeSaveOutcome(int index, const QString &text,
                                           const FieldStore::SaveOutcome &outcome)
{
    if (outcome.saved)
        m_savedText[index] = text;
    if (!outcome.statusText.isEmpty())
        m_cycle->ShowStatus(outcome.statusText);
}

void MainWindowController::enableCheckButton()
{
    m_form.Btn(Form1::CheckButton)->setEnabled(settingsComplete());
}

void MainWindowController::Tick()
{
    startAutomaticCheck();
    countDownToRetry();
    if (m_state.StatusTimerActive) {
        ++m_state.StatusTicks;
        if (m_state.StatusTicks >= kStatusTicks) {
            m_cycle->ShowStatus(QString());
            m_state.StatusTimerActive = false;
        }
    }
    restTickerUnlessDue();
}

// An automatic check stays started until its result is in, however long
// the transfer takes; nothing starts while a box waits for an answer.
void MainWindowController::startAutomaticCheck()
{
    if (!m_state.AutoStartMode || m_state.AutoCheckStarted || m_boxes.anyOpen()
        || passwordPending())
        return;
    const QString connection =
        ActiveConnectionName(m_seams.connection, m_state.InternetApiLevel, lanChecked());
    if (connection.isEmpty())
        return;
    m_state.AutoCheckStarted = startCheck();
}

void MainWindowController::countDownToRetry()
{
    if (!m_retryTicks || ++*m_retryTicks < kStatusTicks)
        return;
    m_retryTicks.reset();
    m_state.AutoCheckStarted = false;
}

// What the ticks serve: the automatic check waiting for a connection or the
// password, the status countdown and the countdown to the next automatic
// check. An automatic check that runs waits for its result, not for a tick.
bool MainWindowController::tickDue() const
{
    return (m_state.AutoStartMode && !m_state.AutoCheckStarted) || m_state.StatusTimerActive
           || m_retryTicks.has_value();
}

void MainWindowController::restTickerUnlessDue()
{
    m_form.setTickerDue(tickDue());
}

void MainWindowController::EvaluateStatistics(const CheckResult &result)
{
    if (m_form.isUnloaded())
        return;
    if (m_boxes.anyOpen()) {
        m_pendingResult = result;
        return;
    }
    if (!result.ok()) {
        showTrayStatus(FailedCheckStatus(m_lastChecked));
        showFailure();
        // Counted from the answer, so a failing check at logon never stacks boxes.
        if (m_state.AutoCheckStarted && !m_form.isUnloaded())
            m_retryTicks = 0;
        restTickerUnlessDue();
        return;
    }
    // The icon changes before the warning box waits for its answer.
    const QDateTime now = m_seams.clock.now();
    MonthOutlook outlook = OutlookOf(result.statistics, now);
    recordInHistory(result.statistics, now, outlook);
    m_lastChecked = TrayStatusOf(result.statistics, outlook);
    showTrayStatus(*m_lastChecked);
    showSuccess(result, outlook);
    if (m_form.isUnloaded())
        return;
    // Autostop comes after the warning has been answered, however long that took.
    if (m_state.AutoStartMode && m_form.AutoUnloadChk()->value() != OptionBox::Unchecked)
        m_form.Unload(Form1::ClosedByProgram);
    m_retryTicks.reset();
    m_state.AutoCheckStarted = false;
    m_state.AutoStartMode = false;
}

void MainWindowController::applyPendingResult()
{
    if (!m_pendingResult || m_boxes.anyOpen())
        return;
    const CheckResult result = *std::exchange(m_pendingResult, std::nullopt);
    EvaluateStatistics(result);
}

void MainWindowController::showFailure()
{
    QString text = FailureMessageText();
    if (!m_checkProxy.isEmpty())
        text += kThroughProxyText.arg(m_checkProxy);
    m_boxes.inform(text, MessageBoxes::Icon::Error);
}

void MainWindowController::showTrayStatus(const TrayStatus &status)
{
    m_tray->showState(kTrayIconNumber, m_form.windowIcon(), status.level, status.tip);
}

// A projection above the limit only colours the tray: the warning box keeps
// to the traffic so far.
void MainWindowController::showSuccess(const CheckResult &result, const MonthOutlook &outlook)
{
    const StatisticsResult &statistics = result.statistics;
    m_form.showChart(statistics, outlook.projection);
    m_form.setListing(statistics.listing);
    if (result.limitWarningDue)
        m_boxes.inform(LimitWarningText(statistics), MessageBoxes::Icon::Error);
}

// A history that cannot be written leaves a status text; the check's
// result stands as it is.
void MainWindowController::recordInHistory(const StatisticsResult &statistics,
                                           const QDateTime &now, MonthOutlook &outlook)
{
    if (!m_history)
        return;
    const QString site = m_form.fieldText(DomainField);
    const QString notRecorded =
        RecordCheck(*m_history, HistorySite::of(site, m_state.IniPath), statistics, now, outlook);
    if (!notRecorded.isEmpty())
        m_cycle->ShowStatus(notRecorded);
    if (m_historyWindow && m_historyWindow->isVisible())
        fillHistoryWindow();
}

void MainWindowController::HistoryBtnClick()
{
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(&m_form);
        connect(m_historyWindow, &HistoryWindow::exportRequested, this,
                &MainWindowController::exportHistory);
    }
    fillHistoryWindow();
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

HistoryWindow *MainWindowController::historyWindow() const
{
    return m_historyWindow;
}

void MainWindowController::fillHistoryWindow()
{
    const QString domain = m_form.fieldText(DomainField);
    const QDateTime now = m_seams.clock.now();
    TrafficHistory::Loaded loaded;
    if (m_history && !domain.isEmpty())
        loaded = m_history->Load(HistorySite::of(domain, m_state.IniPath), now);
    m_historyWindow->showHistory(domain, loaded.history, CurveOf(loaded.history.readings, now),
                                 loaded.message);
}

// The file dialog counts as a box: no automatic check starts meanwhile.
void MainWindowController::exportHistory()
{
    if (!m_history)
        return;
    const QString domain = m_form.fieldText(DomainField);
    const QString suggested =
        QStringLiteral("Verlauf %1.csv").arg(QString(domain).replace(u':', u'_'));
    const QString path = m_boxes.otherDialog([&] {
        if (m_seams.askExportFile)
            return m_seams.askExportFile(m_historyWindow, suggested);
        return QFileDialog::getSaveFileName(m_historyWindow, QStringLiteral("Verlauf exportieren"),
                                            suggested, QStringLiteral("CSV-Dateien (*.csv)"));
    });
    if (path.isEmpty() || !m_historyWindow)
        return;
    const TrafficHistory::Loaded loaded =
        m_history->Load(HistorySite::of(domain, m_state.IniPath), m_seams.clock.now(), true);
    if (!loaded.message.isEmpty()) {
        m_historyWindow->setStatusText(loaded.message);
        return;
    }
    // An ordinary document of the user's, readable as such.
    constexpr QFileDevice::Permissions kDocumentMode =
        kPrivateFileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QString error;
    if (ReplaceFile(path, HistoryCsv(loaded.history), kDocumentMode, &error))
        m_historyWindow->setStatusText(QStringLiteral("Exportiert: %1").arg(path));
    else
        m_historyWindow->setStatusText(
            QStringLiteral("Nicht exportiert (%1): %2").arg(error, path));
}

bool MainWindowController::QueryUnload(int reason)
{
    switch (reason) {
    case Form1::UserClose:
        m_tray->hideOrMinimize(m_form);
        return true;
    case Form1::SessionEnd:
    case Form1::TaskManager:
        return false;
    default:
        break;
    }
    if (!m_inet->StillExecuting())
        return false;
    const MessageBoxes::Answer answer =
        m_boxes.show(StillActiveQuestion(), MessageBoxes::Icon::Question,
                           MessageBoxes::Buttons::YesNo, MessageBoxes::Answer::No);
    return answer != MessageBoxes::Answer::Yes;
}

// Runs while the window still exists: what the user typed is saved from its
// fields before the transfer is stopped.
void MainWindowController::Form_Unload()
{
    m_tray->TrayRemove(kTrayIconNumber);
    disconnect(m_tray, &TrayIcon::pressed, this, nullptr);
    saveChangedFields();
    m_cycle->CancelTransfer();
    endWhenNoWindowLeft();
}

void MainWindowController::saveChangedFields()
{
    if (!m_fields)
        return;
    for (int index = 0; index < kFieldCount; ++index) {
        const QString text = m_form.fieldText(index);
        if (text == m_savedText[index])
            continue;
        if (index != PasswordField) {
            if (m_fields->SaveField(index, text).saved)
                m_savedText[index] = text;
            continue;
        }
        // The program ends once the store has taken it, or the file.
        m_fields->SavePassword(text, [this, text](const FieldStore::SaveOutcome &outcome) {
            if (outcome.saved)
                m_savedText[PasswordField] = text;
        });
    }
}

void MainWindowController::endWhenNoWindowLeft()
{
    if (!m_about->dialog()) {
        endProgram();
        return;
    }
    connect(m_about, &AboutDialogLauncher::dialogUnloaded, this, &MainWindowController::endProgram,
            Qt::UniqueConnection);
}

// A password save still under way is waited for; it ends within the
// store's time limit.
void MainWindowController::endProgram()
{
    if (m_ended)
        return;
    if (m_fields && m_fields->SavesPending()) {
        connect(m_fields.get(), &FieldStore::savesFinished, this,
                &MainWindowController::endProgram, Qt::UniqueConnection);
        return;
    }
    m_ended = true;
    emit programEnded();
}

void MainWindowController::EndProgramNow(int reason)
{
    m_form.Unload(reason);
    endProgram();
}

void MainWindowController::AutoStartChkClick()
{
    const QString failure = m_autostart->ToggleAutostart(*m_form.AutoStartChk());
    if (!failure.isEmpty())
        m_cycle->ShowStatus(failure);
}

void MainWindowController::AutoUnloadChkClick()
{
    m_seams.settings.SaveAppSetting(kAutoUnloadKey, m_form.AutoUnloadChk()->value());
}

void MainWindowController::UsingLANChkClick()
{
    m_seams.settings.SaveAppSetting(kLanKey, m_form.UsingLANChk()->value());
    ServeDependenciesLANtoPROXY();
}

void MainWindowController::ProxyChkClick()
{
    if (!m_state.FormReady)
        return;
    m_seams.settings.SaveAppSetting(kUseProxyKey, m_form.ProxyChk()->value());
    ServeDependenciesLANtoPROXY();
}

void MainWindowController::ServeDependenciesLANtoPROXY()
{
    OptionBox *proxy = m_form.ProxyChk();
    proxy->setEnabled(lanChecked());
    if (!lanChecked())
        proxy->setValue(OptionBox::Unchecked);
    if (proxy->value() != OptionBox::Unchecked && m_state.FormReady)
        EditProxySettings(m_state.Proxy, m_boxes, m_seams.settings);
}

void MainWindowController::Image1Click()
{
    OpenMakerHomePage(m_seams.opener);
}

bool MainWindowController::lanChecked() const
{
    return m_form.UsingLANChk()->value() == OptionBox::Checked;
}

// The password from the secret store, which may answer long after the
// start (its daemon starts after the program at logon, or it is locked).
void MainWindowController::loadPassword()
{
    m_passwordLoader = new PasswordLoader(*m_fields, m_seams.secrets,
                                          PasswordLoader::kRetryInterval, this);
    connect(m_passwordLoader, &PasswordLoader::waiting, this,
            [this](const QString &text) { m_cycle->ShowStatus(text); });
    connect(m_passwordLoader, &PasswordLoader::answered, this,
            [this](const FieldStore::LoadOutcome &loaded) {
                takePassword(loaded.text, loaded.statusText);
            });
    m_passwordLoader->start();
}

// What the user typed meanwhile stays. Start-up took a pending password
// for a complete setting; without one there is no automatic check.
void MainWindowController::takePassword(const QString &text, const QString &statusText)
{
    if (m_form.PropTB(PasswordField)->text().isEmpty())
        showLoaded(PasswordField, text);
    if (!statusText.isEmpty() || m_form.statusText() == u' ' + kWaitingForKeyringText.toString())
        m_cycle->ShowStatus(statusText);
    enableCheckButton();
    if (m_state.AutoStartMode && !settingsComplete())
        showMainWindow();
}

void MainWindowController::showMainWindow()
{
    ShowMainWindow(m_form, [this] { m_state.AutoStartMode = false; });
    m_tray->windowBroughtBack();
}

bool MainWindowController::passwordPending() const
{
    return m_passwordLoader && m_passwordLoader->pending();
}
