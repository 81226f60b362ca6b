/*
 * Turns a settings field into a stored text of hexadecimal groups and back. scrambleText maps the
 * text to 8-bit codes with FieldCodes and XORs each code with a key byte derived from a
 * clock-seeded salt and its position. It hides each result between two random digits in a
 * four-digit group, with the salt as the last group. unscrambleText reads the salt from the end,
 * undoes the XOR group by group and decodes the codes with FieldText.
 */
#include "settings/scramble.h"

#include "settings/windows1252.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <bit>

namespace {

constexpr int kGroupWidth = 4;
constexpr quint32 kSaltRange = 65536;
constexpr quint32 kDigitRange = 16;

// The same time of day always gives the same generator, so two scramblings
// within one clock tick give the same text.
QRandomGenerator generatorFor(const Clock &clock)
{
    const auto bits = std::bit_cast<quint64>(clock.secondsSinceMidnight());
    const std::array<quint32, 2> seed = {quint32(bits), quint32(bits >> 32)};
    return QRandomGenerator(seed.data(), qsizetype(seed.size()));
}

int hexDigitValue(QChar ch)
{
    const char16_t unit = ch.unicode();
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return -1;
}

// The leading hexadecimal digits of text as an unsigned number; none give 0.
quint32 leadingHex(QStringView text)
{
    quint32 value = 0;
    for (QChar ch : text) {
        const int digit = hexDigitValue(ch);
        if (digit < 0)
            break;
        value = value * 16 + quint32(digit);
    }
    return value;
}

QString scrambleText(const QString &text, const Clock &clock)
{
    QRandomGenerator generator = generatorFor(clock);
    const quint32 salt = generator.bounded(kSaltRange);
    const QByteArray codes = FieldCodes(text);
    QString stored;
    stored.reserve((codes.size() + 1) * kGroupWidth);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Positions count from 1, matching codes.size() + 1 in unscrambleText, so both sides pick
        // the same divisor.
        const quint32 x = quint8(codes[i]) ^ ScrambleKeyByte(salt, int(i + 1));
        const quint32 r1 = generator.bounded(kDigitRange);
        const quint32 r2 = generator.bounded(kDigitRange);
        // Example: code 0x41 with r1 = 3 and r2 = 7 gives 3*4096 + 0x410 + 7 = 0x3417. Only the
        // middle two digits carry the code.
        stored += HexPadded(qint32(r1 * 4096 + x * 16 + r2), kGroupWidth);
    }
    stored += HexPadded(qint32(salt), kGroupWidth);
    return stored;
}

QString unscrambleText(const QString &stored)
{
    const QStringView view(stored);
    const qsizetype length = view.size();
    const quint32 salt = leadingHex(view.right(kGroupWidth));
    QByteArray codes;
    // A group may reach into the salt when the length is not a multiple of
    // four; the stored format reads it that way.
    for (qsizetype offset = 0; offset < length - kGroupWidth; offset += kGroupWidth) {
        const quint32 group = leadingHex(view.mid(offset, kGroupWidth));
        // Masking with 0xFF0 drops the random first and last digit and keeps the code's two
        // digits.
        const quint32 x = (group & 0xFF0) / 16;
        codes.append(char(x ^ ScrambleKeyByte(salt, int(codes.size() + 1))));
    }
    return FieldText(codes);
}

} // namespace

QString HexPadded(qint32 value, int width)
{
    return QString::number(quint32(value), 16).toUpper().rightJustified(width, u'0');
}

quint8 ScrambleKeyByte(quint32 salt, int position)
{
    // Example: salt 7 at position 8 uses divisor 2, giving quotient 3 with a remainder of exactly
    // half. The odd 3 rounds up to 4.
    const quint32 divisor = ScrambleDivisors[position % ScrambleDivisors.size()];
    quint32 quotient = salt / divisor;
    const quint32 twiceRemainder = 2 * (salt % divisor);
    if (twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 == 1))
        ++quotient;
    // The quotient can exceed 255 (up to 65535 / 2), so only its low byte is kept.
    return quint8(quotient & 0xFF);
}

QString ScrambleField(const QString &text, bool scramble, const Clock &clock)
{
    return scramble ? scrambleText(text, clock) : unscrambleText(text);
}

QByteArray FieldCodes(const QString &text)
{
    const QByteArray marker(kUtf8FieldMarker);
    if (const auto codes = ToWindows1252(text); codes && !codes->startsWith(marker))
        return *codes;
    return marker + text.toUtf8();
}

QString FieldText(const QByteArray &codes)
{
    const QByteArray marker(kUtf8FieldMarker);
    if (codes.startsWith(marker)) {
        // A U+FEFF at the start of the field is text, not a byte order mark.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                        | QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8(QByteArrayView(codes).sliced(marker.size()));
        // A marker followed by invalid UTF-8 cannot have come from FieldCodes, so the bytes,
        // marker included, are read as Windows-1252 instead.
        if (!utf8.hasError())
            return text;
    }
    return FromWindows1252(codes);
}
