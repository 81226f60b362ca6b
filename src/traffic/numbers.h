#pragma once

#include <QString>

// Number reading and writing that does not depend on how the user's locale
// writes numbers on input, and follows it on output.

// Reads a number from the start of text: blanks, tabs and line feeds are
// skipped wherever they stand ("1 000" is 1000); then an optional sign,
// digits, optionally "." and further digits, and optionally an exponent
// (E or D, optional sign, digits), up to the first character that does not
// fit. "." is the decimal separator in every locale; "1,5" reads as 1.
// Gives 0 when the text does not start with a number. A value beyond the
// range of double gives +/- the largest double, one too small for it 0, so
// the result is always finite.
double LeadingNumber(const QString &text);

// Converts to single precision, clamping values beyond its range to +/- the
// largest float (a plain conversion of such a value is undefined).
float ToSingle(double value);

// Reads text with "," taken as "." by the leading-number rule, in single
// precision.
float ValQX(const QString &text);

// The text of a number in messages: the decimal separator of the default
// QLocale, no group separators, at most seven significant digits, no
// trailing zeros ("900,5" in German, "1000").
QString NumberText(float value);
