#pragma once

#include "desktop/connectionmonitor.h"

// Connection-state double: answers from its fields and counts the questions.
class ScriptedConnectionMonitor : public ConnectionMonitor {
public:
    Facility offered = Facility::Named;
    bool online = false;
    QString name; // of the connection while online
    bool lan = false;
    int facilityQueries = 0;
    int connectionQueries = 0;

    Facility facility() override
    {
        ++facilityQueries;
        return offered;
    }

    std::optional<ActiveConnection> activeConnection() override
    {
        ++connectionQueries;
        if (offered == Facility::Missing || !online)
            return std::nullopt;
        return ActiveConnection{name, lan};
    }
};
