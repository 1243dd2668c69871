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

// The words without what is left of the sheet's surroundings (IsMarginJunk
// on each word's text, box and confidence), but for a word that continues a
// line of text: one beside a word of its line that is not such junk, no wide
// gap (WideGap) between them, and not made only of strokes that edges leave
// (| _ — ~ and the like; the full stops, commas and colons of both scripts
// and 一 are text there). A line of Chinese that runs into the margin thus
// keeps its last characters and punctuation.
std::vector<EngineWord> WithoutMarginJunk(std::vector<EngineWord> words, cv::Size page);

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

// The engine's confidence (0 to 100) below which a word is left out of the
// text: what it reads of handwriting, noise and ornament comes out as junk
// ("probdyl", "srchebycligch", "~") at low confidence, and print read right
// far above. On real phone photos read in black and white, 60 left out 88 %
// of the words read on a page of dense handwriting (299 of 339) and 2 of 759
// on printed pages, both misread.
inline constexpr float DoubtfulWord = 60;

// The words without those whose confidence is below DoubtfulWord, in the
// same order; blocks, paragraphs and lines numbered anew as JoinEngineWords
// numbers them. A run of Chinese characters is one word with the
// mean of its characters' confidence, so one doubtful character in a line of
// clear ones stays.
std::vector<OcrWord> WithoutDoubtfulWords(std::vector<OcrWord> words);
