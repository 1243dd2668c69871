#pragma once

#include "core/PageWord.h"

#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

// One word of a recognised page. Chinese (and Japanese) characters that stand
// together on a line make one word, as they are written without spaces; a
// word never mixes them with other scripts.
// Its text is UTF-8 without spaces, its box the word's ink.
struct OcrWord : PageWord {
    float confidence = 0; // the engine's, from 0 to 100
    // Counted from 0 over the page, in reading order.
    int block = 0;
    int paragraph = 0;
    int line = 0;
};

// What a page holds as text.
struct OcrPage {
    std::vector<OcrWord> words; // in reading order: block, paragraph, line, word
    std::string text;           // PageText(words)
    double meanConfidence = 0;  // over the words; 0 without words
    std::string languages;      // the models that read the page ("chi_sim+eng")

    std::size_t WordCount() const { return words.size(); }
};

// The text of words in reading order: the words of a line joined by one space,
// where Chinese characters meet other text only where a gap of more than the
// line's height parts them (a table's columns); each line ends with '\n'; an
// empty line between paragraphs.
std::string PageText(const std::vector<OcrWord>& words);

// Whether a Unicode code point is written without spaces around it: Han
// ideographs, kana, CJK punctuation and full-width forms.
bool IsCjk(char32_t c);

// Whether the gap between two neighbours on a line, the left ending at
// `left`, the right starting at `right`, parts them as words: more than the
// taller of the two is high.
bool WideGap(const cv::Rect& left, const cv::Rect& right);
