// The zoom text's conversion against an independent reading of its grammar:
// a regular expression decides whether the text is a number, and strtod in
// the C locale what number it is. Also the coordinate text that FloatToText
// writes for the value it gives, and for raw doubles.

#include "core/Errors.h"
#include "core/FloatText.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

namespace {

// Decimal separators of real locales ("" is a locale without one), and the
// grammar of each: blanks, an optional sign, digits with at most one
// separator and at least one digit, an optional exponent, blanks.
struct Separator {
    std::string text;
    std::regex grammar;
};

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (std::strchr(".^$|()[]{}*+?\\", c))
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

Separator Make(std::string text) {
    const std::string s = Escaped(text);
    const std::string mantissa =
        text.empty() ? "[0-9]+" : "([0-9]+(" + s + "[0-9]*)?|" + s + "[0-9]+)";
    return {text, std::regex("[ \\t]*[+-]?" + mantissa + "([eE][+-]?[0-9]+)?[ \\t]*")};
}

const std::array<Separator, 5>& Separators() {
    // "٫" is the Arabic decimal separator, two bytes in UTF-8.
    static const std::array<Separator, 5> separators{Make("."), Make(","), Make("\xD9\xAB"),
                                                     Make("'"), Make("")};
    return separators;
}

// The text in the C locale's spelling: no blanks, no plus sign, '.' as the
// separator.
std::string Plain(const std::string& text, const std::string& separator) {
    std::string plain;
    for (std::size_t k = 0; k < text.size();) {
        if (!separator.empty() && text.compare(k, separator.size(), separator) == 0) {
            plain += '.';
            k += separator.size();
            continue;
        }
        if (text[k] != ' ' && text[k] != '\t' && text[k] != '+')
            plain += text[k];
        ++k;
    }
    return plain;
}

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckConversion(const std::string& text, const Separator& separator) {
    const bool grammatical = std::regex_match(text, separator.grammar);
    double expected = 0;
    bool representable = false;
    if (grammatical) {
        const std::string plain = Plain(text, separator.text);
        char* end = nullptr;
        errno = 0;
        expected = std::strtod(plain.c_str(), &end);
        Check(end == plain.c_str() + plain.size(), "strtod reads all of a grammatical text");
        representable = !std::isinf(expected);
    }

    double value = 0;
    bool converted = false;
    try {
        value = TextToFloat(text, separator.text);
        converted = true;
    } catch (const ConvertError& e) {
        // what() ends at the text's first NUL, if it has one.
        const std::string message = "'" + text + "' is not a valid floating point value";
        Check(e.what() == message.substr(0, message.find('\0')),
              "ConvertError carries the text as given");
    }
    Check(converted == representable, "TextToFloat accepts exactly the grammar's finite numbers");
    if (!converted)
        return;
    Check(std::isfinite(value), "TextToFloat gives a finite value");
    Check(SameDouble(value, expected), "TextToFloat gives strtod's value, sign of zero included");
    if (separator.text == ".") {
        // The process runs in the C locale, whose separator is '.'.
        Check(SameDouble(TextToFloat(text), value), "the locale's separator is used");
    }
}

// At most two decimals, rounded; no trailing zeros, no lone point, no "-0".
void CheckCoordinateText(double value) {
    if (!std::isfinite(value))
        return;
    const std::string text = FloatToText(value);
    static const std::regex shape("-?(0|[1-9][0-9]*)(\\.[0-9]?[1-9])?");
    Check(std::regex_match(text, shape), "FloatToText writes digits and at most two decimals");
    Check(text != "-0", "FloatToText never writes -0");
    const double back = std::strtod(text.c_str(), nullptr);
    // Half a hundredth, and the rounding of the double itself.
    const double slack = 0.005 + std::abs(value) * 1e-15;
    Check(std::abs(back - value) <= slack, "FloatToText rounds to the nearest hundredth");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    Separators();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256)
        return 0;
    FuzzBytes in(data, size);
    const std::uint8_t selector = in.Byte();
    const std::array<Separator, 5>& separators = Separators();
    const Separator& separator = separators[selector % separators.size()];
    if (selector & 0x80) {
        CheckCoordinateText(in.Raw());
        return 0;
    }
    const std::string text = in.Rest();
    CheckConversion(text, separator);
    try {
        CheckCoordinateText(TextToFloat(text, separator.text));
    } catch (const ConvertError&) {
    }
    return 0;
}
