#pragma once

#include <QObject>
#include <QString>

struct AppState;
class CheckHost;
class InetCtrl;
class MessageBoxes;

// One traffic check: starts the download of the statistics page, reads the
// completed response in chunks, evaluates it and applies the result to the
// window (chart, listing, status line, limit warning, Autostop).
//
// Everything runs on the UI thread. Several steps process pending events, so
// other handlers may run in between; the window may even be unloaded then.
// The object therefore checks after every such step that it still exists.
// host, boxes and inet must live at least as long as this object (the main
// window owns all of them); state lives for the whole run.
class CheckCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int kChunkSize = 1024;

    CheckCycle(AppState &state, CheckHost &host, MessageBoxes &boxes, InetCtrl &inet,
               QObject *parent = nullptr);

    // Shows one blank followed by text in the status bar.
    void ShowStatus(const QString &text);
    // Domain, login and password are filled in (blanks count as filled).
    bool SettingsComplete() const;
    // Starts a check; refused without any effect while a transfer runs or
    // the settings are incomplete.
    void StartTrafficRequest();
    // Aborts a running transfer and waits, processing events, until it has
    // stopped. Returns after one pass of the event loop when none runs.
    void CancelTransfer();
    // Applies the evaluation of text (the complete page when complete is
    // true, otherwise a partial or error text, which cancels the transfer).
    void EvaluateStatistics(const QString &text, bool complete);

    // The handler of InetCtrl::StateChanged (connected by the constructor).
    void handleStateChanged(int state);

private:
    void receiveResponse();

    AppState &m_state;
    CheckHost &m_host;
    MessageBoxes &m_boxes;
    InetCtrl &m_inet;
};
