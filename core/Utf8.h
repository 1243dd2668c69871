#pragma once

#include <string>

// The code points of UTF-8 text; a byte that starts no valid sequence (a
// stray continuation, an overlong form, a surrogate, a sequence cut short)
// stands for itself as U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

// Appends the UTF-8 bytes of a code point up to U+10FFFF.
void AppendUtf8(std::string& text, char32_t c);
