#pragma once

#include "core/Types.h"

#include <opencv2/core/mat.hpp>

// Which side of a page, as the outline's Quad order has it, lies at a book's
// gutter (the spine): the page's left side (from the bottom-left corner up to
// the top-left) or its right side.
enum class Gutter { None, Left, Right };

struct BookPage {
    QuadF quad;                   // the one page's outline, source pixels, Quad order
    Gutter gutter = Gutter::None; // which of its sides is the gutter
};

// Looks inside the outline `quad` (source pixels, Quad order, as the sheet
// finder gives it, which may take in a book's facing page) for a gutter: a
// line down the page, between the side of the outline and the page's block of
// text, where the paper's brightness steps or falls into a dark valley, found
// at every height, straight (a fold of the paper at the spine is a straight
// line, and so is its picture), and crossed by no line of text. The outline is
// cut there: its corners on that side move along its top and bottom sides to
// the gutter. `quad` unchanged and Gutter::None when there is no such line.
// Takes any decoded picture and throws nothing for one the image library reads.
BookPage FindGutter(const cv::Mat& picture, const QuadF& quad);
