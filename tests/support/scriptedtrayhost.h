#pragma once

#include "desktop/trayhost.h"

// A notification area the test makes come and go.
class ScriptedTrayHost : public TrayHost {
public:
    explicit ScriptedTrayHost(bool present = true)
        : m_present(present)
    {
    }

    bool present() const override { return m_present; }

    // A panel that starts (true) or ends (false).
    void setPresent(bool present)
    {
        const bool came = present && !m_present;
        m_present = present;
        if (came)
            emit appeared();
    }

private:
    bool m_present;
};
