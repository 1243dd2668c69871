/*
 * Joins recognised words into a page's text. A word's block and paragraph ordinals, compared with
 * those of the word before, choose a blank line or a newline. Within a line, a space is chosen by
 * whether CJK characters meet at the join and how wide the gap between the two boxes is.
 */
#include "ocr/OcrPage.h"

#include "core/Utf8.h"

#include <algorithm>

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF)       // CJK radicals, Kangxi radicals
           || (c >= 0x3000 && c <= 0x30FF)    // CJK symbols and punctuation, kana
           || (c >= 0x31C0 && c <= 0x31FF)    // CJK strokes
           || (c >= 0x3400 && c <= 0x4DBF)    // extension A
           || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)    // compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)    // full-width and half-width forms
           || (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographic planes
}

bool WideGap(const cv::Rect& left, const cv::Rect& right) {
    // If the left word ends at x 100 and the right starts at 130, with heights 20 and 24, the gap
    // is 30 > 24, so it is wide; overlapping boxes give a negative gap.
    return right.x - (left.x + left.width) > std::max(left.height, right.height);
}

std::string PageText(const std::vector<OcrWord>& words) {
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const OcrWord& word = words[k];
        if (k > 0) {
            const OcrWord& before = words[k - 1];
            if (word.paragraph != before.paragraph || word.block != before.block) {
                text += "\n\n";
            } else if (word.line != before.line) {
                text += '\n';
            } else {
                const std::u32string left = DecodeUtf8(before.text);
                const std::u32string right = DecodeUtf8(word.text);
                // Only the two characters that meet count: the last of the word before and the
                // first of this one.
                const bool cjk = (!left.empty() && IsCjk(left.back())) ||
                                 (!right.empty() && IsCjk(right.front()));
                if (!cjk || WideGap(before.box, word.box))
                    text += ' ';
            }
        }
        text += word.text;
    }
    // No words give an empty string without a trailing newline.
    if (!text.empty())
        text += '\n';
    return text;
}
