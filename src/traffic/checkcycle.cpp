#include "traffic/checkcycle.h"

#include "common/appstate.h"
#include "common/messageboxes.h"
#include "traffic/checkhost.h"
#include "traffic/inetctrl.h"
#include "traffic/numbers.h"
#include "traffic/statisticspage.h"
#include "traffic/template.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString kStatusStarting = QStringLiteral("Starte Anfrage an Server...");
const QString kStatusReceiving = QStringLiteral("Erhalte Daten ...");
const QString kStatusComplete = QStringLiteral("Daten vollständig");
const QString kStatusFailed = QStringLiteral("Daten können nicht ausgewertet werden");
const QString kFailureTemplate = QStringLiteral(
    "Bei den erhaltenen Daten handelt es sich offenbar nicht um Ihre Web-Statistik.\\n\\n"
    "Bitte überprüfen Sie Domain-Namen, Login, Passwort und ggf. auch Ihre Verbindung.");
const QString kWarningTemplate = QStringLiteral(
    "Warnung:\\n\\nDas Traffic-Limit für diese Website liegt bei %2 MB.\\n"
    "Zurzeit sind bereits %1 MB aufgelaufen!");

enum Field { DomainField = 0, LimitField = 1, LoginField = 2, PasswordField = 3 };

// One pass of the event loop, so the window stays responsive while we wait.
void pumpEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

CheckCycle::CheckCycle(AppState &state, CheckHost &host, MessageBoxes &boxes, InetCtrl &inet,
                       QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_host(host)
    , m_boxes(boxes)
    , m_inet(inet)
{
    connect(&m_inet, &InetCtrl::StateChanged, this, &CheckCycle::handleStateChanged);
}

void CheckCycle::ShowStatus(const QString &text)
{
    m_host.setStatusText(u' ' + text);
}

bool CheckCycle::SettingsComplete() const
{
    return !m_host.fieldText(DomainField).isEmpty() && !m_host.fieldText(LoginField).isEmpty()
        && !m_host.fieldText(PasswordField).isEmpty();
}

void CheckCycle::StartTrafficRequest()
{
    if (m_inet.StillExecuting() || !SettingsComplete())
        return;
    m_state.StatusTicks = 0;
    m_state.StatusTimerActive = true;
    ShowStatus(kStatusStarting);
    // The fields go to the transfer as they are; it builds the request from
    // them without ever forming a URL that carries the credentials.
    m_inet.Execute(m_host.fieldText(DomainField), m_host.fieldText(LoginField),
                   m_host.fieldText(PasswordField));
}

void CheckCycle::CancelTransfer()
{
    const QPointer<CheckCycle> self(this);
    m_inet.Cancel();
    do {
        pumpEvents();
        if (!self)
            return;
    } while (m_inet.StillExecuting());
}

void CheckCycle::handleStateChanged(int state)
{
    if (state == InetCtrl::StateError) {
        EvaluateStatistics(QString::number(m_inet.ResponseCode()) + QStringLiteral(": ")
                               + m_inet.ResponseInfo(),
                           false);
    } else if (state == InetCtrl::StateComplete) {
        receiveResponse();
    }
}

// Reads the body chunk by chunk until a read adds nothing. A read error
// replaces what was read by the error text and evaluates it; the loop then
// ends by the same rule, and the final evaluation reports the failure again.
void CheckCycle::receiveResponse()
{
    const QPointer<CheckCycle> self(this);
    ShowStatus(kStatusReceiving);
    QString buffer;
    qsizetype lengthBefore = 0;
    do {
        lengthBefore = buffer.size();
        QString chunk;
        InetCtrl::ReadError error;
        if (m_inet.GetChunk(chunk, kChunkSize, &error)) {
            buffer += chunk;
        } else {
            buffer = QString::number(error.number) + QStringLiteral(": ") + error.description;
            EvaluateStatistics(buffer, false);
            if (!self)
                return;
        }
        pumpEvents();
        if (!self)
            return;
    } while (buffer.size() != lengthBefore);
    ShowStatus(kStatusComplete);
    EvaluateStatistics(buffer, true);
}

void CheckCycle::EvaluateStatistics(const QString &text, bool complete)
{
    const QPointer<CheckCycle> self(this);
    // The program-wide state outlives this object, which an unload during a
    // message box or during Autostop may delete.
    AppState &state = m_state;
    if (!complete) {
        CancelTransfer();
        if (!self)
            return;
    }
    const StatisticsResult result =
        EvaluateStatisticsPage(text, m_host.fieldText(LimitField), pumpEvents);
    if (!self)
        return;
    if (!result.ok) {
        ShowStatus(kStatusFailed);
        m_boxes.inform(FillTemplate(kFailureTemplate), MessageBoxes::Icon::Error);
        return;
    }

    m_host.showChart(result);
    m_host.setListing(result.listing);
    if (ExceedsLimitWarningThreshold(result) && !state.LimitWarningShown) {
        state.LimitWarningShown = true;
        m_boxes.inform(FillTemplate(kWarningTemplate, {NumberText(result.currentTraffic),
                                                       NumberText(result.limit)}),
                       MessageBoxes::Icon::Error);
    }
    // Autostop comes after the warning, so the warning is answered first.
    if (self && state.AutoStartMode && m_host.autoUnloadChecked())
        m_host.unloadMainWindow();
    state.AutoCheckStarted = false;
    state.AutoStartMode = false;
}
