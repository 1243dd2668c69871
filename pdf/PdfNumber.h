#pragma once

#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>

// A number for a content stream: at most four decimals, no exponent, no
// trailing zeros, whatever the locale. Throws std::invalid_argument naming
// `what` when it cannot be written so.
inline std::string PdfNumber(double value, const char* what) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    if (error != std::errc())
        throw std::invalid_argument(std::string(what) + " is out of range");
    std::string number(text, end);
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number == "-0" ? "0" : number;
}
