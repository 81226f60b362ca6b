#pragma once

#include "traffic/checkresult.h"

#include <QObject>
#include <QString>

class InetCtrl;

// One traffic check: starts the download of the statistics page, reads the
// completed response in chunks, evaluates it and reports how it ended with
// finished(). It shows nothing and ends nothing: whoever started it decides
// what the user sees. The status line's texts come through statusChanged().
//
// Everything runs on the UI thread and nothing waits: the transfer reports
// through queued events, and the received body (bounded by the transfer) is
// read and evaluated in one go.
class CheckCycle : public QObject {
    Q_OBJECT
public:
    // inet and LimitWarningShown must outlive this object. The cycle alone
    // writes LimitWarningShown: set with the first result that warns.
    CheckCycle(InetCtrl &inet, bool &LimitWarningShown, QObject *parent = nullptr);

    // Domain, login and password are filled in (blanks count as filled).
    static bool SettingsComplete(const CheckRequest &request);

    // Shows one blank followed by text in the status line.
    void ShowStatus(const QString &text);
    // Starts a check of request. Refused, without any effect, while a
    // transfer runs or the settings are incomplete; returns whether it started.
    bool StartTrafficRequest(const CheckRequest &request);
    // Aborts a running transfer; it reports nothing any more.
    void CancelTransfer();
    // A started check has not finished yet.
    bool isRunning() const;

signals:
    // The status line's whole new text (with its leading blank).
    void statusChanged(const QString &text);
    // Every started check ends with exactly one result, unless it is cancelled.
    void finished(const CheckResult &result);

private:
    void handleStateChanged(int state);
    void receiveResponse();
    void finish(CheckResult result);

    InetCtrl &m_inet;
    bool &m_limitWarningShown;
    QString m_limitField;
};
