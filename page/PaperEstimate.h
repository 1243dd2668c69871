#pragma once

#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

// A page reduced by a power of two: each reduced pixel is the mean of a square
// of factor x factor page pixels. A last part-square at the right or bottom is
// left out, so the reduced picture may cover a few pixels less than the page.
// It is a picture of its own, never a view of the page.
struct ReducedPage {
    cv::Mat picture; // 8 bits, the page's channels
    int factor = 1;
    cv::Size page; // the size of the page it was made from
};

// A page (8 bits, one or three channels, not empty) reduced so that a reduced
// pixel covers about 0.7 mm of paper (0.5 to 1 mm: a power of two of page
// pixels), or not reduced where the page is too small for that.
ReducedPage Reduce(const cv::Mat& page);

// The paper's own brightness across a page, channel by channel: the page as
// it would look with its ink taken away, with the paper's tint, the light
// falling off towards its edges and the shadows across it. Made at the reduced
// scale: a closing (a grey dilation, then an erosion) wider than the strokes
// of text fills the ink with the paper around it, a median over a window much
// larger still removes what is too wide for the closing (headings, logos,
// stamps), and a slight blur smooths the median's steps. Two coordinate spaces
// meet here: page pixels and reduced pixels, the centre of reduced pixel r at
// page position (r + 0.5) * factor - 0.5.
class PaperEstimate {
  public:
    explicit PaperEstimate(ReducedPage reduced);

    // The page divided by the paper, channel by channel, and scaled so that
    // paper a little darker than the estimate (PaperWhite of it) is 255
    // already: the paper even white whatever its light, the ink and colours
    // as dark as they are against their own paper. `page` is the page the
    // estimate was made from (8 bits, its channels); `area` a rectangle of
    // it. The result is 8 bits, the size of `area`, the page's channels.
    cv::Mat Whiten(const cv::Mat& page, cv::Rect area) const;
    cv::Mat Whiten(const cv::Mat& page) const;
    // Whiten of the whole page, written over the page itself.
    void WhitenInPlace(cv::Mat& page) const;
    // The page divided by the paper with the ink kept at least as dark as
    // the division leaves it: a sample up to 0.65 of its paper is made a
    // little darker than that share of white (by 12 % at black, less towards
    // 0.65), from there it rises smoothly to white at PaperWhite of the
    // paper. What the whiten and grey filters give.
    cv::Mat WhitenKeepingInk(const cv::Mat& page) const;
    cv::Mat WhitenKeepingInk(const cv::Mat& page, cv::Rect area) const;

    // The estimate of the paper as what lies under the print: where a shade
    // wider than the strokes of text (a table's grey header cells) lies on
    // the paper, its own level, no darker than `floor` of the paper's, so that
    // whitening makes the shade white and keeps the words on it. A mark
    // darker than that (a heading's wide stroke, a black box) stays ink.
    PaperEstimate UnderShades(double floor) const;

    // The estimate with pictures printed on the page (a photograph, a shaded
    // figure) taken for what lies on the paper, not for paper: the median
    // takes a picture wider than half its window for the paper itself, and
    // the division would flatten it to white. A picture is a region where
    // the closing is darker than PictureShare of the paper around it, at
    // least PictureMm across both ways, whose border is sharp (a soft
    // shadow's is not, and stays paper, to be evened out); under it and
    // around it the paper's level is filled in from the paper beside it. The
    // estimate itself where the page holds no such picture.
    PaperEstimate AroundPictures() const;
    // The pictures that AroundPictures finds, at the reduced scale: 8 bits,
    // 255 inside a picture, 0 elsewhere.
    cv::Mat ReducedPictures() const;

    const ReducedPage& Reduced() const { return m_reduced; }
    // The estimate itself, at the reduced scale: 32-bit floating point from 0
    // to 255, the page's channels.
    const cv::Mat& Estimate() const { return m_paper; }
    // The reduced page after the closing (its print filled with the paper or
    // the shade around it): 8 bits, the page's channels.
    const cv::Mat& Closed() const { return m_closed; }

    // The reduced page whitened, 32-bit floating point from 0 to 1.
    cv::Mat ReducedWhitened() const;
    // The reduced pixels that show paper: in grey, no darker than
    // PaperShare of the paper's estimate there (8 bits, 255 for paper).
    cv::Mat ReducedPaper() const;
    // Page positions of paper, one at the centre of each reduced pixel that
    // shows it (of every reduced pixel where none does): where the paper's
    // level is read, before and after a filter.
    std::vector<cv::Point> PaperPoints() const;

    // The paper darker than the estimate by no more than this share of it is
    // made white; the margin takes the paper's noise and the estimate's small
    // errors.
    static constexpr float PaperWhite = 0.88f;
    // Reduced pixels at least this share of the paper's level are paper.
    static constexpr double PaperShare = 0.9;

  private:
    // Whiten of `area` of `page` into `result`, of the area's size; `result`
    // may be the page itself when the area is all of it. `keepInk`: as
    // WhitenKeepingInk.
    void WhitenInto(const cv::Mat& page, cv::Rect area, cv::Mat& result, bool keepInk) const;

    ReducedPage m_reduced;
    cv::Mat m_closed; // the reduced page after the closing, 8 bits
    cv::Mat m_paper;  // the estimate, reduced, 32-bit floating point
    cv::Mat m_gain;   // 255 / (PaperWhite * estimate)
};

// The median grey level (0 to 255) of an 8-bit page of one or three channels
// at the given positions; empty when there are none.
std::optional<double> MedianGrey(const cv::Mat& page, const std::vector<cv::Point>& points);
