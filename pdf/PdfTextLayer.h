#pragma once

#include "pdf/PdfDocument.h"

#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

// A page's text layer: the words drawn invisibly (text render mode 3) over
// the page picture, each stretched over its box, in one font whose codes are
// the characters' own Unicode values (Identity-H, two bytes a code) and
// whose glyphs draw nothing.

// The name the page's resources give the font.
inline constexpr const char* TextLayerFontName = "/FText";

// The content stream operators that draw the words, in their order, on a
// page where the picture of `picture` pixels lies at `placement`. Words of
// one line (those that follow each other with the greater share of their
// heights side by side) share a font size of the line's height and a
// baseline that puts the font's ascent at the line's top; each word is scaled horizontally to its
// box's width. Characters beyond U+FFFF are written as U+FFFD; words without text or box are left
// out. Empty when no word is left.
std::string TextLayerContent(const std::vector<PageWord>& words, cv::Size picture,
                             const PagePlacement& placement);

// The ToUnicode CMap of the font's codes: each code its own UTF-16 value.
std::string TextLayerToUnicode();

// Every glyph's advance, and how far above and below the baseline the font
// reaches, in thousandths of the font size. A line's baseline lies where
// these put its top and bottom at the words' boxes.
inline constexpr int TextLayerGlyphWidth = 500;
inline constexpr int TextLayerAscent = 750;
inline constexpr int TextLayerDescent = -250;
