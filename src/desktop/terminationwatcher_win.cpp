#include "desktop/terminationwatcher.h"

// A Windows program with windows has no termination signal to catch: the end
// of the session arrives as window messages, which Qt already turns into
// commitDataRequest and aboutToQuit, and the Task Manager's close request
// reaches the window as a close that Qt does not tell from the user's. So
// the watcher installs nothing and never reports.
TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
}

TerminationWatcher::~TerminationWatcher() = default;

bool TerminationWatcher::isActive() const
{
    return false;
}
