#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

// Watches the session bus for a StatusNotifier host: the watcher service
// that panels run (org.kde.StatusNotifierWatcher) with a host registered
// with it. Qt decides once per process, when its first tray icon is made,
// whether it uses that D-Bus tray; asked too early it stays on a tray that
// Wayland does not have. So the program makes its icon only once this
// reports a host.
class StatusNotifierHost : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *kWatcherPath = "/StatusNotifierWatcher";
    // The start-up waits at most this long for a watcher's answer; one that
    // answers later is still heard.
    static constexpr int kStartAnswerMs = 1000;

    // Asks the bus once, waiting for the answer, so that the start-up
    // knows whether there is a tray; from then on follows it by signals.
    explicit StatusNotifierHost(const QDBusConnection &bus, QObject *parent = nullptr);

    bool present() const { return m_present; }

signals:
    // A host came (a panel started, or started again).
    void appeared();

private slots:
    void onHostRegistered();
    void onHostUnregistered();

private:
    void askWatcher();
    void takeAnswer(bool hostRegistered);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_services;
    bool m_present = false;
};
