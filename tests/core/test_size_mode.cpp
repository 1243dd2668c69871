/*
 * Checks that ParseSizeMode accepts only the exact words corner, edges and true or a WxH size in
 * plain decimal digits. The same tests show that each refused input throws a SizeModeError whose
 * message starts with the quoted text and the reason. They also check that TargetSize turns a
 * quadrilateral and a mode into a whole-pixel size, or into nothing when the result exceeds the
 * limits or is not a number.
 */
#include "core/SizeMode.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using Kind = SizeMode::Kind;

TEST(ParseSizeMode, ReadsTheModesAndExplicitSizes) {
    const struct {
        const char* text;
        SizeMode mode;
    } cases[] = {
        {"corner", {Kind::Corner}},
        {"edges", {Kind::Edges}},
        {"true", {Kind::True}},
        {"1200x800", {Kind::Explicit, 1200, 800}},
        {"1x1", {Kind::Explicit, 1, 1}},
        {"0300x0200", {Kind::Explicit, 300, 200}},
        {"65535x3814", {Kind::Explicit, 65535, 3814}},
        {"16000x15625", {Kind::Explicit, 16000, 15625}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // SizeMode is compared whole, so Kind and both dimensions must match.
        EXPECT_EQ(ParseSizeMode(c.text), c.mode);
    }
}

TEST(ParseSizeMode, RefusesAnythingElseSayingWhy) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "is not a size"},
        {"Corner", "is not a size"},
        {"true ", "is not a size"},
        {"1200", "is not a size"},
        {"x800", "is not a size"},
        {"1200x", "is not a size"},
        {"1200X800", "is not a size"},
        {"12.5x8", "is not a size"},
        {"-5x5", "is not a size"},
        {"+5x5", "is not a size"},
        {" 5x5", "is not a size"},
        {"5x5x5", "is not a size"},
        {"0x5", "is out of range"},
        {"5x0", "is out of range"},
        {"65536x1", "is out of range"},
        {"16000x15626", "is out of range"},
        {"99999999999999999999999x1", "is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        try {
            ParseSizeMode(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const SizeModeError& e) {
            const std::string message = e.what();
            // Only the start of the message is fixed: the quoted input, a space, then the reason;
            // anything after it is free.
            EXPECT_EQ(message.rfind(std::string("'") + c.text + "' " + c.why, 0), 0u) << message;
        }
    }
}

TEST(TargetSize, GivesEachModesSizeInWholePixels) {
    // Top 300 and bottom 320.5 long, left 200 and right about 201.05.
    const QuadF skewed{{{{0, 0}, {300, 0}, {320.5, 200}, {0, 200}}}};
    // Sides of 300 and 200.5: the half rounds to the even 200, not up to 201.
    const QuadF upright{{{{10.25, 20}, {310.25, 20}, {310.25, 220.5}, {10.25, 220.5}}}};
    // A NaN corner must give no size rather than a rounded garbage value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        QuadF quad;
        SizeMode mode;
        std::optional<cv::Size> size;
    } cases[] = {
        {"edges, longer sides", skewed, {Kind::Edges}, cv::Size(320, 201)},
        {"edges, halves to even", upright, {Kind::Edges}, cv::Size(300, 200)},
        {"explicit", skewed, {Kind::Explicit, 17, 4000}, cv::Size(17, 4000)},
        {"true, upright", upright, {Kind::True}, cv::Size(300, 200)},
        {"explicit beyond the limits", upright, {Kind::Explicit, 65536, 1}, std::nullopt},
        {"explicit area beyond the limits", upright, {Kind::Explicit, 20000, 20000}, std::nullopt},
        {"edges beyond the limits",
         {{{{0, 0}, {70000, 0}, {70000, 10}, {0, 10}}}},
         {Kind::Edges},
         std::nullopt},
        {"true beyond the limits",
         {{{{0, 0}, {1e9, 0}, {1e9, 1e9}, {0, 1e9}}}},
         {Kind::True},
         std::nullopt},
        {"edges of NaN", {{{{0, 0}, {nan, 0}, {10, 10}, {0, 10}}}}, {Kind::Edges}, std::nullopt},
        {"a thin side still has a pixel",
         {{{{0, 0}, {500, 0}, {500, 0.2}, {0, 0.2}}}},
         {Kind::Edges},
         cv::Size(500, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same 400 x 300 size as the third argument.
        EXPECT_EQ(TargetSize(c.quad, c.mode, cv::Size(400, 300)), c.size);
    }
    // Corner mode has no size of its own here, so TargetSize throws instead of returning a value.
    EXPECT_THROW(TargetSize(upright, {Kind::Corner}, cv::Size(400, 300)), std::invalid_argument);
}

} // namespace
