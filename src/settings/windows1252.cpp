/*
 * Converts between Windows-1252 bytes and text. Decoding maps every byte directly (0x80 to 0x9F
 * through the table, all others to the same code point), so it cannot fail; encoding reverses this
 * with a search of the table.
 */
#include "settings/windows1252.h"

#include <array>

namespace {

// The characters of 0x80 to 0x9F, the only range where the code page differs
// from Latin-1.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<char> encodeChar(char16_t unit)
{
    // These code points are their own byte: U+00E4 becomes 0xE4, with no table lookup.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return char(unit);
    // The table's index is the byte's offset from 0x80, so the entry found at i encodes as 0x80 +
    // i.
    for (size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == unit)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString FromWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const bool inHighRange = code >= 0x80 && code < 0xA0;
        text.append(QChar(inHighRange ? kHighControlRange[code - 0x80] : char16_t(code)));
    }
    return text;
}

std::optional<QByteArray> ToWindows1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        const auto byte = encodeChar(ch.unicode());
        // One character the code page lacks fails the whole text, so no partial bytes are
        // returned.
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}
