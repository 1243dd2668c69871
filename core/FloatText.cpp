/*
 * Parses the zoom box's text by trimming blanks and rebuilding sign, digits, the decimal separator
 * and the exponent into C-locale spelling, then hands that to strtod_l in a cached C locale. Every
 * rejection throws ConvertError with the text as given. The one-argument overload takes its
 * separator from localeconv. FloatToText writes fixed two-decimal text and then trims it.
 */
#include "core/FloatText.h"

#include "core/Errors.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

double TextToFloat(std::string_view text, std::string_view decimalSeparator) {
    // Declared to return double so that each `return fail();` type-checks, though it always
    // throws.
    const auto fail = [&]() -> double { throw ConvertError(std::string(text)); };

    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string_view body = text.substr(begin, end - begin);

    // Rebuild the number in the C locale's spelling: '.' as separator.
    std::string plain;
    std::size_t i = 0;
    // A '+' is dropped, because an unsigned number reads as positive.
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
        if (body[i] == '-')
            plain += '-';
        ++i;
    }
    bool digits = false, separator = false;
    while (i < body.size()) {
        if (IsDigit(body[i])) {
            plain += body[i++];
            digits = true;
        } else if (!separator && !decimalSeparator.empty() &&
                   body.substr(i, decimalSeparator.size()) == decimalSeparator) {
            plain += '.';
            i += decimalSeparator.size();
            separator = true;
        } else {
            break;
        }
    }
    // Rejects the empty text, a lone sign or a lone separator. ".5" passes, since it has a digit.
    if (!digits)
        return fail();
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            plain += body[i++];
        bool exponentDigits = false;
        while (i < body.size() && IsDigit(body[i])) {
            plain += body[i++];
            exponentDigits = true;
        }
        // "2e" and "2e+" fail here.
        if (!exponentDigits)
            return fail();
    }
    if (i != body.size())
        return fail();

    // The C locale reads '.' whatever the process's locale says. A magnitude
    // too small for a double comes back as zero or a denormal, which is a
    // number; one too large is not.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* stop = nullptr;
    const double value = strtod_l(plain.c_str(), &stop, cLocale);
    // Overflow such as "1e999" comes back as infinity and is refused.
    if (stop != plain.c_str() + plain.size() || std::isinf(value))
        return fail();
    return value;
}

double TextToFloat(std::string_view text) {
    const std::lconv* conventions = std::localeconv();
    // Falls back to '.' when the locale gives no separator or an empty one.
    const char* separator = conventions && conventions->decimal_point && *conventions->decimal_point
                                ? conventions->decimal_point
                                : ".";
    return TextToFloat(text, separator);
}

std::string FloatToText(double value) {
    // The largest double in fixed notation needs about 309 integer digits plus a sign, the point
    // and two decimals, which fits.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
    if (text.find('.') != std::string::npos) {
        // "12.50" becomes "12.5", and "3.00" becomes "3." and then "3". -0.001 gives "-0.00", then
        // "-0", which is mapped to "0" below.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}
