#pragma once

#include "page/PaperEstimate.h"

#include <vector>

#include <opencv2/core/mat.hpp>

// The colour on a page beyond its paper's own: stamps, signatures, logos,
// photographs. Looked for on the whitened reduced page, where the paper's
// tint is gone, by the chroma of CIE Lab (the distance from grey in the a-b
// plane) above the chroma of the paper itself.
class ColourMarks {
  public:
    // `paper`: the estimate of a colour page (three channels).
    explicit ColourMarks(const PaperEstimate& paper);

    // Whether the page shows colour worth keeping: at least MinAreaMm2 of it.
    bool Any() const { return m_areaMm2 >= MinAreaMm2; }
    // The paper covered by colour, in square millimetres (see PageScale), in
    // pieces large enough to be marks.
    double AreaMm2() const { return m_areaMm2; }

    // Paints the whitened colour of `page` (8-bit BGR, the page the estimate
    // was made from) into `picture` (8-bit BGR, the page's size) on the marks
    // that are coloured across their stroke. Near the colour found at
    // reduced scale, each piece of `ink` (8 bits, non-zero for ink, the
    // page's size) and of the pixels whose chroma is clearly above the
    // paper's, joined, is one mark, judged by the inside of its ink (the ink
    // with ink all round it; all its ink when it has no inside): coloured
    // where their mean colour is so, or where ColourShare of them are
    // coloured and of one colour (a stamp over print), and then painted
    // whole (and so is a weaker mark of the hue they share, when they share
    // one: the other words of the same pen), except for its ink without a
    // tint of colour (print or pencil under a stamp), which stays black;
    // otherwise left as it is, so that
    // black print with a fringe of colour (a lens's, or JPEG's bleeding
    // beside a logo) stays black. A piece of colour without ink is painted
    // when it is no speck. Returns whether anything was painted.
    bool Paint(const cv::Mat& page, const cv::Mat& ink, cv::Mat& picture) const;

    // The least area of colour that counts, in square millimetres: a tick or
    // an initial in coloured ink; the fringes of black print do not add up
    // to it.
    static constexpr double MinAreaMm2 = 8;
    // The least piece of colour without ink that is painted, in square
    // millimetres: a light coloured mark, where the fringe of black print
    // leaves smaller pieces.
    static constexpr double ColourSpeckMm2 = 1;
    // The share of a mark's ink, coloured and all of one colour, that makes
    // it coloured although print under it makes its mean colour weak.
    static constexpr double ColourShare = 0.3;
    // Where the coloured marks of a page are of one colour, a mark whose
    // mean colour is of that hue and at least this share of the least chroma
    // is taken for the same pen.
    static constexpr double SamePenShare = 0.5;
    // The coloured marks are of one colour when the length of the sum of
    // their colours is at least this share of the sum of their chromas.
    static constexpr double OneColour = 0.85;

  private:
    PaperEstimate m_paper;
    std::vector<cv::Rect> m_regions; // page pixels around the colour found
    double m_paperChroma = 0;
    double m_areaMm2 = 0;
};
