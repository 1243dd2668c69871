/*
 * Checks the number conversions. TextToFloat reads a decimal number with a given or locale
 * separator, and throws a ConvertError naming the text otherwise. FloatToText writes at most two
 * decimals. Round rounds halves to even into a 32-bit integer, or throws InvalidOpError when the
 * value does not fit.
 */
#include "core/Errors.h"
#include "core/FloatText.h"
#include "core/Rounding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

// Blanks around the number, a sign, digits on only one side of the separator and exponents are all
// accepted; an underflowing 1e-400 reads as 0.
TEST(TextToFloat, ReadsDecimalNumbersWithTheGivenSeparator) {
    const struct {
        const char* text;
        const char* separator;
        double value;
    } cases[] = {
        {"100", ".", 100},   {" 50 ", ".", 50}, {"\t+12.5", ".", 12.5}, {"-3", ".", -3},
        {".5", ".", 0.5},    {"5.", ".", 5},    {"1e2", ".", 100},      {"2.5E-1", ".", 0.25},
        {"12,5", ",", 12.5}, {"0", ".", 0},     {"1e-400", ".", 0},     {"007", ".", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.separator + "'");
        EXPECT_DOUBLE_EQ(TextToFloat(c.text, c.separator), c.value);
    }
}

// Refused are empty or blank text, a second, lone or wrong separator, hex, inf, nan, an
// overflowing 1e400 and trailing text; the message quotes the text unchanged.
TEST(TextToFloat, RefusesEverythingElseWithTheTextInTheMessage) {
    const struct {
        const char* text;
        const char* separator;
    } cases[] = {
        {"", "."},    {"  ", "."},  {"abc", "."},   {"1.2.3", "."}, {"12.5", ","}, {"1,5", "."},
        {"1e", "."},  {"e5", "."},  {".", "."},     {"+-1", "."},   {"1 0", "."},  {"0x10", "."},
        {"inf", "."}, {"nan", "."}, {"1e400", "."}, {"5%", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        try {
            TextToFloat(c.text, c.separator);
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(),
                      "'" + std::string(c.text) + "' is not a valid floating point value");
        }
    }
}

TEST(TextToFloat, TakesTheSeparatorFromTheLocale) {
    // The C locale is what every program starts in; it spells the separator '.'.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(TextToFloat("12.5"), 12.5);
    EXPECT_THROW(TextToFloat("12,5"), ConvertError);
}

// Values are rounded to two decimals and trailing zeros are dropped: 12.004 becomes 12.00 and is
// written "12", and -0.001 becomes a negative zero that is written "0" with no sign.
TEST(FloatToText, WritesAtMostTwoDecimalsWithAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {3, "3"},
        {-3, "-3"},
        {0.07, "0.07"},
        {-0.25, "-0.25"},
        {12.004, "12"},
        {12.996, "13"},
        {0.1 + 0.2, "0.3"},
        {-0.001, "0"},
        {-0.0, "0"},
        {0, "0"},
        {100, "100"},
        {1234567.891, "1234567.89"},
        {-40.10, "-40.1"},
        {1e-300, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToText(c.value), c.text);
    }
}

// Halves go to the even neighbour, so 2.5 gives 2 and 239.5 gives 240, while both ends of the
// 32-bit range are accepted.
TEST(Round, RoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
    const struct {
        double value;
        std::int32_t rounded;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {-0.5, 0},
                 {-1.5, -2},
                 {320.5, 320},
                 {239.5, 240},
                 {2.4999, 2},
                 {-2.6, -3},
                 {2147483647.0, 2147483647},
                 {-2147483648.0, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.rounded);
    }
    // 2147483648.5 lies above the largest 32-bit value and -2147483649 below the smallest;
    // infinity and NaN throw as well.
    for (double bad : {2147483647.5 + 1, -2147483649.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Round(bad), InvalidOpError);
    }
}

} // namespace
