#pragma once

#include "core/Types.h"

#include <future>
#include <vector>

#include <opencv2/core/mat.hpp>

// Where the paper's edges run in a picture, for snapping a dragged corner or
// side onto them. It works on the gradient magnitude of a grey copy reduced
// to at most MaxSide pixels a side, made once per picture on a worker thread.
// Positions are source pixels of the picture it was prepared for.
class EdgeSnap {
  public:
    static constexpr int MaxSide = 1200;

    EdgeSnap() = default;
    EdgeSnap(const EdgeSnap&) = delete;
    EdgeSnap& operator=(const EdgeSnap&) = delete;
    // Waits for a gradient picture still being made.
    ~EdgeSnap();

    // Starts making the gradient picture of `picture` (1, 3 or 4 channels of
    // 8 or 16 bits; shared, not copied: the caller must not write into it)
    // and forgets the one before.
    void Prepare(const cv::Mat& picture);
    // Forgets the gradient picture: nothing snaps until the next Prepare.
    void Forget();
    // The gradient picture is made; until then nothing snaps.
    bool Ready();
    // Waits until the gradient picture is made (or none is being made).
    void Finish();

    // A corner with sides running to `previous` and `next`: the position
    // within `reach` of `corner` (each way) at which the near halves of both
    // sides lie on the strongest edges, each on one, or `corner` when no
    // position there shows such a corner (IsEdge).
    PointF SnapCorner(PointF corner, PointF previous, PointF next, double reach);
    // A side from a to b: the shift along its normal (towards the right of
    // the direction a to b, in source pixels, within reach each way) that puts
    // it on the strongest edge; 0 when there is none (IsEdge).
    double SnapSide(PointF a, PointF b, double reach);

    // The gradient magnitude of the picture at its reduced size, as Prepare
    // makes it: Sobel of the smoothed grey copy. For tests.
    static cv::Mat Gradient(const cv::Mat& picture, double& scale);

  private:
    // The mean gradient along the part of the segment from a to b between
    // the fractions `from` and `to` of its length, in source pixels.
    double Strength(PointF a, PointF b, double from, double to) const;

    // Whether the strongest of the scores of the places looked at is an
    // edge worth snapping to: a peak that stands out of the scores round it
    // (their median), at least a step of a few grey levels, and clearly
    // stronger than where the pointer put it (`here`).
    static bool IsEdge(double strongest, double here, std::vector<double> scores);

    struct Made {
        cv::Mat gradient; // CV_32F, reduced pixels
        double scale = 1; // reduced pixels per source pixel
    };
    std::future<Made> m_making;
    Made m_made;
};
