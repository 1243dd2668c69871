#pragma once

#include "page/PaperEstimate.h"

#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

// The pictures printed on a page (a photograph, a shaded figure) as the bw
// filter keeps them: their tones spread into dots by error diffusion, where a
// threshold would make speckle of them. They are the pictures that
// PaperEstimate::AroundPictures finds, less those whose tone is even across
// them (a flat grey fill is a shaded cell or box, whose words are what a
// reader wants) and those full of dark detail (lines of text in a shadow):
// these stay with the threshold.
class PrintedPictures {
  public:
    // `paper`: the estimate of the grey page (one channel).
    explicit PrintedPictures(const PaperEstimate& paper);

    bool Any() const { return !m_areas.empty(); }
    // Page pixels inside a picture: 8 bits, 255 inside, the page's size;
    // empty when there is none.
    const cv::Mat& Mask() const { return m_mask; }

    // Writes the pictures of `grey` (the 8-bit grey page the estimate was
    // made from), whitened as the grey filter whitens them and dithered by
    // Floyd and Steinberg's error diffusion, into `ink` (8 bits, the page's
    // size, 255 for ink) inside Mask(); leaves the rest of `ink` as it is.
    void Dither(const cv::Mat& grey, cv::Mat& ink) const;

    // A picture's tone (its closing against the paper around it) spreads at
    // least this much between its lighter and darker tenth; a shaded cell's
    // closing is its fill, even but for the light across it. The shaded
    // cells of forms and the letters of a specimen card's SAMPLE spread 0.05
    // to 0.14 on real photos, printed photographs 0.2 to 0.6.
    static constexpr double LeastSpread = 0.15;
    // The mean depth of a picture's detail (how much darker than its closing
    // the reduced page is, as a share of the closing) is at most this: a
    // printed photograph's 0.03 to 0.08, where a block of text in a shadow,
    // whose lines the closing fills, gives 0.11 and more.
    static constexpr double MostDetail = 0.095;

  private:
    std::optional<PaperEstimate> m_around;
    cv::Mat m_mask;
    std::vector<cv::Rect> m_areas; // page pixels around each picture
};
