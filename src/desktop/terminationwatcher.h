#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the system's request to end the program (SIGTERM on Linux: logout
// without a session manager, `kill`, a service manager) into a signal of the
// event loop, so the program can unload its window and save what is unsaved
// instead of being killed in the middle of it. Windows has no such request
// beside the session's end, which Qt delivers itself
// (terminationwatcher_win.cpp).
//
// Only one watcher may exist at a time; it takes over the handling of the
// request while it lives and restores the previous handling when destroyed.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    // Whether the watcher could install itself.
    bool isActive() const;

signals:
    // Delivered from the event loop, never from inside the system's signal.
    void terminationRequested();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
