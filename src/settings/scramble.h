#pragma once

#include "settings/clock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

// Divisors of the salt that give the key byte of each position modulo 8
// (index 0 serves positions 8, 16, ...). Small distinct primes keep the
// quotients spread over all 256 key bytes; the even one makes the
// half-to-even rounding matter.
inline constexpr std::array<quint32, 8> ScrambleDivisors = {2, 3, 5, 7, 11, 13, 17, 19};

// Upper-case hexadecimal digits of value (a negative value as its 32-bit
// two's complement), padded with "0" in front to width; never cut.
QString HexPadded(qint32 value, int width);

// Key byte of the character at position (counted from 1) for salt: the low
// 8 bits of salt / divisor, rounded to the nearest integer, halves to even.
quint8 ScrambleKeyByte(quint32 salt, int position);

// scramble = true: text becomes 4 hex digits per 8-bit code plus the salt,
// each call with a fresh salt drawn from a generator seeded by the clock's
// time of day. scramble = false: restores a stored text; malformed input
// gives meaningless text, never an error.
QString ScrambleField(const QString &text, bool scramble, const Clock &clock);

// The 8-bit codes a field is scrambled as, and back. Text that Windows-1252
// holds is its Windows-1252 codes, exactly as earlier versions stored it.
// Any other text is stored losslessly as kUtf8FieldMarker followed by its
// UTF-8 bytes; a Windows-1252 text that happens to begin with the marker's
// codes ("ï»¿") takes that form too, so decoding is never ambiguous. An old
// reader shows such a field as "ï»¿" and the UTF-8 bytes, lost nowhere.
inline constexpr char kUtf8FieldMarker[] = "\xEF\xBB\xBF";
QByteArray FieldCodes(const QString &text);
QString FieldText(const QByteArray &codes);
