#include "traffic/numbers.h"

#include <QLocale>

#include <charconv>
#include <limits>
#include <string>

namespace {

// Bounds the exponent so that adding the position of the first digit can
// never overflow; any exponent this large is far out of range anyway.
constexpr qint64 ExponentBound = 1'000'000'000'000;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Walks over a text skipping blanks, tabs and line feeds; optionally reads
// "," as ".".
class NumberCursor {
public:
    NumberCursor(QStringView text, bool commaIsPoint)
        : m_text(text), m_commaIsPoint(commaIsPoint) {}

    QChar peek()
    {
        while (m_pos < m_text.size() && IsSkipped(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return QChar();
        const QChar c = m_text[m_pos];
        return m_commaIsPoint && c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    void advance() { ++m_pos; }

private:
    static bool IsSkipped(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    }

    QStringView m_text;
    bool m_commaIsPoint;
    qsizetype m_pos = 0;
};

struct NumberParts {
    bool negative = false;
    std::string integerDigits;
    std::string fractionDigits;
    qint64 exponent = 0;
};

void ReadDigits(NumberCursor &cursor, std::string &digits)
{
    for (QChar c = cursor.peek(); IsDigit(c); c = cursor.peek()) {
        digits += char(c.unicode());
        cursor.advance();
    }
}

// An exponent letter without digits does not fit and counts as no exponent.
qint64 ReadExponent(NumberCursor &cursor)
{
    const QChar letter = cursor.peek().toUpper();
    if (letter != QLatin1Char('E') && letter != QLatin1Char('D'))
        return 0;
    cursor.advance();
    bool negative = false;
    const QChar sign = cursor.peek();
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
        negative = sign == QLatin1Char('-');
        cursor.advance();
    }
    qint64 exponent = 0;
    for (QChar c = cursor.peek(); IsDigit(c); c = cursor.peek()) {
        exponent = std::min(exponent * 10 + (c.unicode() - '0'), ExponentBound);
        cursor.advance();
    }
    return negative ? -exponent : exponent;
}

NumberParts ReadParts(QStringView text, bool commaIsPoint)
{
    NumberCursor cursor(text, commaIsPoint);
    NumberParts parts;
    const QChar sign = cursor.peek();
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
        parts.negative = sign == QLatin1Char('-');
        cursor.advance();
    }
    ReadDigits(cursor, parts.integerDigits);
    if (cursor.peek() == QLatin1Char('.')) {
        cursor.advance();
        ReadDigits(cursor, parts.fractionDigits);
    }
    if (!parts.integerDigits.empty() || !parts.fractionDigits.empty())
        parts.exponent = ReadExponent(cursor);
    return parts;
}

// Decimal order of magnitude of the first non-zero digit (0 for the ones).
qint64 OrderOfFirstDigit(const NumberParts &parts)
{
    const auto inInteger = parts.integerDigits.find_first_not_of('0');
    if (inInteger != std::string::npos)
        return qint64(parts.integerDigits.size() - inInteger) - 1;
    const auto inFraction = parts.fractionDigits.find_first_not_of('0');
    return -qint64(inFraction) - 1;
}

// from_chars reads independently of the C locale, which Qt sets from the
// environment; it reports overflow and underflow alike as out of range.
double MagnitudeOf(const NumberParts &parts)
{
    std::string number = parts.integerDigits.empty() ? "0" : parts.integerDigits;
    if (!parts.fractionDigits.empty())
        number += '.' + parts.fractionDigits;
    if (parts.exponent != 0)
        number += 'e' + std::to_string(parts.exponent);

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        return OrderOfFirstDigit(parts) + parts.exponent > 0
                   ? std::numeric_limits<double>::max()
                   : 0.0;
    }
    return error == std::errc() ? value : 0.0;
}

double ReadLeadingNumber(QStringView text, bool commaIsPoint)
{
    const NumberParts parts = ReadParts(text, commaIsPoint);
    if (parts.integerDigits.empty() && parts.fractionDigits.empty())
        return 0;
    const double magnitude = MagnitudeOf(parts);
    // No negative zero: it would be written as "-0".
    if (magnitude == 0)
        return 0;
    return parts.negative ? -magnitude : magnitude;
}

} // namespace

double LeadingNumber(const QString &text)
{
    return ReadLeadingNumber(text, false);
}

float ToSingle(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value >= largest)
        return std::numeric_limits<float>::max();
    if (value <= -largest)
        return -std::numeric_limits<float>::max();
    return float(value);
}

float ValQX(const QString &text)
{
    return ToSingle(ReadLeadingNumber(text, true));
}

QString NumberText(float value)
{
    // 'G' with seven digits: fixed notation while the decimal exponent lies
    // between -5 and 6, otherwise the locale's exponent letter with a signed,
    // at least two-digit exponent ("1,234568E+07", "1E-05"). Trailing zeros
    // are dropped in both forms.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value == 0)
        value = 0; // no "-0"
    return locale.toString(double(value), 'G', 7);
}
