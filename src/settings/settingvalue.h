#pragma once

#include <QString>

// How the window reads per-user values that may have been edited by hand.
// The store itself keeps text; these functions give it meaning.

// The whole number at the start of a stored value, read by the leading-number
// rule ("." as decimal point, blanks skipped, an exponent allowed), rounded
// to the nearest integer (halves to even, as stored numbers were always
// converted) and held within the range of int. A value without a leading
// number reads as 0: "8080x" is 8080, "80.9" is 81, "abc" and "" are 0.
int StoredNumber(const QString &text);

// The state an option box takes from a stored value: 1 (checked) for any
// leading number other than 0, 0 (unchecked) otherwise. "2", "-1" and "1abc"
// check the box; "yes", "", "0" and "0.5" leave it unchecked.
int OptionBoxValue(const QString &text);
