#include "settings/settingvalue.h"

#include "common/tristatebox.h"
#include "traffic/numbers.h"

#include <cmath>
#include <limits>

int StoredNumber(const QString &text)
{
    // LeadingNumber is always finite; rounding and the clamp keep the
    // conversion to int defined.
    const double whole = std::nearbyint(LeadingNumber(text));
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

int OptionBoxValue(const QString &text)
{
    return StoredNumber(text) != 0 ? TriStateBox::Checked : TriStateBox::Unchecked;
}
