#pragma once

#include "desktop/connectionapi.h"

// Connection-state double: answers from its fields and counts the calls.
class ScriptedConnectionApi : public ConnectionApi {
public:
    bool library = true;     // the library could be loaded
    bool stateEx = true;     // it has the function that names the connection
    bool online = false;
    QByteArray name;         // written into the buffer while online
    int stateCalls = 0;
    int stateExCalls = 0;

    bool libraryAvailable() override { return library; }
    bool hasConnectedStateEx() override { return library && stateEx; }

    bool InternetGetConnectedState() override
    {
        ++stateCalls;
        return library && online;
    }

    bool InternetGetConnectedStateEx(QByteArray &nameBuffer) override
    {
        ++stateExCalls;
        if (!hasConnectedStateEx() || !online)
            return false;
        const QByteArray text = name + '\0';
        nameBuffer.replace(0, text.size(), text);
        return true;
    }
};
