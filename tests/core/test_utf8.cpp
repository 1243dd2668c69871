#include "core/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesWhatItEncodesAndMarksBrokenBytes) {
    const std::u32string text = U"a\u00E9\u6587\U00020000";
    std::string encoded;
    for (const char32_t c : text)
        AppendUtf8(encoded, c);
    EXPECT_EQ(encoded, "a\xC3\xA9\xE6\x96\x87\xF0\xA0\x80\x80");
    EXPECT_EQ(DecodeUtf8(encoded), text);
    // A lone continuation byte, an overlong slash, a sequence cut short.
    EXPECT_EQ(DecodeUtf8("\x80x\xC0\xAFy\xE6\x96"), U"\uFFFDx\uFFFD\uFFFDy\uFFFD\uFFFD");
}

} // namespace
