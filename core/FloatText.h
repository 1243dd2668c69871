#pragma once

#include <string>
#include <string_view>

// Converts the zoom box's text to a number the way the user writes it: blanks
// (spaces, tabs) around it, an optional sign, digits with at most one decimal
// separator and at least one digit, an optional exponent (e or E, optional
// sign, digits). The decimal separator is that of the process's LC_NUMERIC
// locale, so the program must have called setlocale. Anything else, the empty
// text and values beyond the range of a double included, throws ConvertError
// carrying the text as given.
double TextToFloat(std::string_view text);

// The same grammar with an explicit decimal separator; TextToFloat passes the
// locale's.
double TextToFloat(std::string_view text, std::string_view decimalSeparator);

// Writes a coordinate for scripts to read: at most two decimals, rounded,
// without trailing zeros or a lone point, never "-0", and '.' as the decimal
// separator whatever the locale ("12.5", "-3", "0.07").
std::string FloatToText(double value);
