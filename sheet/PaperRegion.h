#pragma once

#include <array>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// What the inside of a candidate outline looks like. A sheet of paper is pale,
// nearly colourless, and smooth between the marks printed or written on it; a
// window, a chair, a face or a patch of floor closed by four lines is not.
struct PaperRegion {
    // The paper's level: a high percentile of the grey inside, above the ink.
    double level = 0;
    // The share of the inside that lies at the paper's level where it is
    // (within a little of the brightest grey nearby), the rest being marks.
    double background = 0;
    // Of that background, the share that is smooth (no edge across it).
    double smooth = 0;
    // How colourful the background is: its median distance from grey, in
    // grey levels.
    double colour = 0;
    // All of the above in one figure from 0 (nothing like paper) to 1.
    double likeness = 0;
};

// Measures regions of one picture: the reduced grey picture the outlines were
// found on, and its colour planes (SheetPicture::ColourPlanes; none for a grey
// picture).
class PaperRegions {
  public:
    PaperRegions(const cv::Mat& grey, const std::vector<cv::Mat>& colourPlanes);

    // The region inside `corners` (reduced pixels, going round the outline in
    // either sense; corners may lie beyond the picture, whose part inside it
    // counts). A region with no pixel in the picture has no likeness.
    PaperRegion Measure(const std::array<cv::Point2d, 4>& corners) const;

    // What lies inside `outer` and outside `inner` (an outline inside it),
    // measured against `paper`, the inner outline's inside: its level,
    // background share (at `paper`'s level) and colour. The likeness is left
    // at 0. A ring too thin to see comes out as `paper` itself.
    PaperRegion Ring(const std::array<cv::Point2d, 4>& outer,
                     const std::array<cv::Point2d, 4>& inner, const PaperRegion& paper) const;

  private:
    // What the maps show over a mask, for paper of the given level: how many
    // points it holds, the summed shares of them at the paper's level and of
    // those without an edge, and the median colour of the points at that level.
    struct Look {
        int points = 0;
        double background = 0;
        double smooth = 0;
        double colour = 0;
    };
    Look LookAt(const cv::Mat& mask, double level) const;

    // The maps are smaller than the reduced picture; each of their pixels
    // holds what the reduced pixels it covers show.
    double m_scale = 1;   // pixels of the maps per reduced pixel
    cv::Mat m_grey;       // 8-bit
    cv::Mat m_nearby;     // the brightest grey near each pixel, 8-bit
    cv::Mat m_background; // the share at the paper's level near them, 32-bit float
    cv::Mat m_smooth;     // the share at that level and without an edge, 32-bit float
    cv::Mat m_colour;     // distance from grey, 8-bit; empty for grey pictures
};
