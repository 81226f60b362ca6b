#pragma once

#include "common/tristatebox.h"

#include <functional>

// Option-box double: like the window's boxes, a change of the value by code
// runs the click handler, the same value runs nothing.
class RecordingTriStateBox : public TriStateBox {
public:
    int value() const override { return m_value; }
    void setValue(int value) override
    {
        if (value == m_value)
            return;
        m_value = value;
        if (onClick)
            onClick();
    }
    QString tag() const override { return m_tag; }
    void setTag(const QString &tag) override { m_tag = tag; }

    std::function<void()> onClick;

private:
    int m_value = 0;
    QString m_tag;
};
