#pragma once

#include "ocr/OcrPage.h"

#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

// A word as the OCR engine segments a line: for Chinese it makes a word of
// every character or two, and it may put a Chinese character and a Latin
// word into one.
struct EngineGlyph {
    std::string text; // UTF-8, one character as the engine reads it
    cv::Rect box;     // page picture pixels
};

struct EngineWord {
    std::vector<EngineGlyph> glyphs; // in reading order
    cv::Rect box;                    // page picture pixels
    float confidence = 0;
    int block = 0, paragraph = 0, line = 0;
};

// The words without those that lie mostly (half their box or more) over a
// word of another line that the engine is surer of: it at times reads the
// tops of a line's Chinese characters as a line of their own.
std::vector<EngineWord> WithoutShadowWords(std::vector<EngineWord> words);

// The engine's words as OcrWords, in the same order: a word that mixes Chinese
// characters with other text is cut where they meet (each piece boxed by its
// glyphs), and the Chinese parts that follow each other on a line without a
// wide gap (WideGap) become one word, boxed by their union, with the mean
// confidence of their characters. Other words keep the engine's box and
// confidence. ASCII punctuation (, : ; ! ? parentheses) alone between
// Chinese characters, or after them at a line's end, is read as its
// full-width form, as Chinese writes it. Spaces and empty words are dropped. Blocks, paragraphs and
// lines are numbered anew from 0, so that every number has words.
std::vector<OcrWord> JoinEngineWords(const std::vector<EngineWord>& words);
