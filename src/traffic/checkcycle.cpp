/*
 * Runs one traffic check over an InetCtrl. StartTrafficRequest hands the fields to the transfer,
 * which reports later through StateChanged; handleStateChanged turns an error state into a failed
 * result or, on completion, reads and evaluates the body. Every path ends in finish, which marks
 * failures in the status line and then emits finished. The limit-warning flag is shared by
 * reference with the owner and set only here.
 */
#include "traffic/checkcycle.h"

#include "traffic/checkmessages.h"
#include "traffic/inetctrl.h"
#include "traffic/statisticspage.h"

#include <utility>

CheckCycle::CheckCycle(InetCtrl &inet, bool &LimitWarningShown, QObject *parent)
    : QObject(parent)
    , m_inet(inet)
    , m_limitWarningShown(LimitWarningShown)
{
    connect(&m_inet, &InetCtrl::StateChanged, this, &CheckCycle::handleStateChanged);
}

bool CheckCycle::SettingsComplete(const CheckRequest &request)
{
    return !request.domain.isEmpty() && !request.login.isEmpty() && !request.password.isEmpty();
}

void CheckCycle::ShowStatus(const QString &text)
{
    emit statusChanged(u' ' + text);
}

bool CheckCycle::StartTrafficRequest(const CheckRequest &request)
{
    if (m_inet.StillExecuting() || !SettingsComplete(request))
        return false;
    // Kept for the evaluation, which runs only once the transfer has completed.
    m_limitField = request.limitField;
    ShowStatus(kStatusStarting);
    // The fields go to the transfer as they are; it builds the request from
    // them without ever forming a URL that carries the credentials.
    m_inet.Execute(request.domain, request.login, request.password);
    return true;
}

void CheckCycle::CancelTransfer()
{
    m_inet.Cancel();
}

bool CheckCycle::isRunning() const
{
    return m_inet.StillExecuting();
}

void CheckCycle::handleStateChanged(int state)
{
    if (state == InetCtrl::StateError) {
        CheckResult result;
        result.errorCode = m_inet.ResponseCode();
        result.errorText = m_inet.ResponseInfo();
        finish(std::move(result));
    } else if (state == InetCtrl::StateComplete) {
        receiveResponse();
    }
}

// Reads the body chunk by chunk until a read adds nothing; it is already
// complete in memory, so this does not wait.
void CheckCycle::receiveResponse()
{
    ShowStatus(kStatusReceiving);
    QString buffer;
    for (;;) {
        QString chunk;
        InetCtrl::ReadError error;
        // A failed read ends the check with the read's code and text; what was read so far is
        // dropped.
        if (!m_inet.GetChunk(chunk, InetCtrl::kChunkSize, &error)) {
            CheckResult result;
            result.errorCode = error.number;
            result.errorText = error.description;
            finish(std::move(result));
            return;
        }
        if (chunk.isEmpty())
            break;
        buffer += chunk;
    }
    ShowStatus(kStatusComplete);
    CheckResult result;
    result.statistics = EvaluateStatisticsPage(std::move(buffer), m_limitField);
    // std::exchange sets the shared flag and yields its old value, so only the first result over
    // the threshold in a run gets limitWarningDue; later ones get false.
    result.limitWarningDue = ExceedsLimitWarningThreshold(result.statistics)
                             && !std::exchange(m_limitWarningShown, true);
    finish(std::move(result));
}

void CheckCycle::finish(CheckResult result)
{
    if (!result.ok())
        ShowStatus(kStatusFailed);
    emit finished(result);
}
