// Unscrambling any stored text must give some text, never fail; and any
// text must come back unchanged from scrambling and unscrambling.

#include "settings/clock.h"
#include "settings/scramble.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

class StillClock : public Clock {
public:
    double secondsSinceMidnight() const override { return 4711.25; }
    QDateTime now() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const StillClock clock;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // As read from the INI file: 8-bit text.
    const QString stored = QString::fromLatin1(bytes);
    const QString unscrambled = ScrambleField(stored, false, clock);
    if (unscrambled.size() > stored.size())
        std::abort();

    const QString text = QString::fromUtf8(bytes);
    const QString scrambled = ScrambleField(text, true, clock);
    for (const QChar c : scrambled) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            std::abort();
    }
    if (ScrambleField(scrambled, false, clock) != text)
        std::abort();
    return 0;
}
