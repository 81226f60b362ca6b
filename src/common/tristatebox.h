#pragma once

#include <QString>

// An option box as the logic sees it: three values (0 unchecked, 1 checked,
// 2 grayed) and a free tag text. Setting a different value by code raises the
// box's click handler, exactly as a user's click does; setting the same value
// raises nothing.
class TriStateBox {
public:
    enum Value : int { Unchecked = 0, Checked = 1, Grayed = 2 };

    virtual ~TriStateBox() = default;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    virtual QString tag() const = 0;
    virtual void setTag(const QString &tag) = 0;
};
