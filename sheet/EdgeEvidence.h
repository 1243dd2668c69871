#pragma once

#include "sheet/SheetLines.h"

#include <cstddef>
#include <vector>

#include <opencv2/core/mat.hpp>

// What the reduced picture shows along a line: where a sheet's side runs, the
// picture changes across the line in one sense all along it, paper lies on
// one hand and its desk on the other. Positions along a line are in reduced
// pixels from its point; the line is read every SampleSpacing of them.
inline constexpr double SampleSpacing = 2;

// Evidence of an edge along one line: for each sample of the line's part
// inside the picture, whether the grey grows across it in the sense of the
// line's normal (plus) or against it (minus), as running counts.
struct Profile {
    double first = 0; // position along the line of sample 0
    std::vector<int> plus{0};
    std::vector<int> minus{0};
    // Running sums of the plane a few pixels off the line, on the normal's side
    // and on the other.
    std::vector<double> bandPlus{0};
    std::vector<double> bandMinus{0};
    // Running counts of steps along those bands where the plane jumps, on
    // both of them at once.
    std::vector<int> roughBoth{0};
    // Running sums of the plane just off the line on either side.
    std::vector<double> greyPlus{0};
    std::vector<double> greyMinus{0};

    // Position along the line of the last sample.
    double Last() const { return first + (static_cast<double>(plus.size()) - 2) * SampleSpacing; }
};

// The shares of a stretch of line showing an edge in each sense, the mean of
// the plane in the bands and just off it on either side, and how many
// samples of it lie inside the picture.
struct Shares {
    double plus = 0;
    double minus = 0;
    double bandPlus = 0;
    double bandMinus = 0;
    double roughBoth = 0;
    double greyPlus = 0;
    double greyMinus = 0;
    double seen = 0;
};

// The edge shares of the stretch from position `from` to `to` of a line.
Shares Stretch(const Profile& profile, double from, double to);

// The part of a line inside [0, w - 1] x [0, h - 1] as positions along it;
// false when it misses the picture.
bool ClipLine(const SheetLine& line, cv::Size size, double& lo, double& hi);

// One plane of the reduced picture with its gradients, in grey levels per
// pixel, and the change per pixel that counts as an edge on it.
struct EdgePlane {
    cv::Mat value; // 8-bit or 32-bit floating point
    cv::Mat gx, gy;
    double threshold = 0;
    // Plane pixels per reduced pixel: colour planes are smaller.
    double scale = 1;

    // A reduced position in plane pixels.
    cv::Point2d At(cv::Point2d reduced) const {
        return {(reduced.x + 0.5) * scale - 0.5, (reduced.y + 0.5) * scale - 0.5};
    }
};

// The planes of the reduced picture (grey, then SheetPicture::ColourPlanes),
// each with its gradients and its own threshold for an edge, measured along
// lines.
class EdgeEvidence {
  public:
    // planes[0] has the reduced picture's size, the others may be smaller;
    // each holds 8-bit or 32-bit floating-point samples.
    explicit EdgeEvidence(const std::vector<cv::Mat>& planes);

    std::size_t Planes() const { return m_planes.size(); }

    // The evidence along the part of `line` inside the picture, on plane
    // `which`. Along a chain, positions are those along the chain's own line,
    // and each is read on the piece that runs there.
    Profile Measure(const SheetLine& line, std::size_t which) const;

  private:
    Profile MeasureChain(const SheetLine& chain, std::size_t which) const;

    cv::Size m_size;
    std::vector<EdgePlane> m_planes;
};
