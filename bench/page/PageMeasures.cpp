/*
 * Turns filtered pages into ink masks and scores them against 8-bit truth masks with ink non-zero.
 * MeasureBinarisation counts agreeing and disagreeing pixels for the F-measure, and adds DRD
 * weights over each wrong pixel's 5 x 5 truth neighbourhood. That sum is divided by the truth's
 * non-uniform block count. ShareOf, OfColour and PaperLevel are independent helpers for region
 * shares, dominant-colour masks and grey statistics.
 */
#include "bench/page/PageMeasures.h"

#include <array>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

cv::Mat InkOf(const cv::Mat& filtered) {
    cv::Mat darkest = filtered;
    if (filtered.channels() == 3) {
        cv::Mat planes[3];
        cv::split(filtered, planes);
        // The per-pixel minimum marks a pixel as ink when any one channel is dark, so red or blue
        // marks count too.
        darkest = cv::min(cv::min(planes[0], planes[1]), planes[2]);
    }
    cv::Mat ink;
    // Values strictly below 128 become 255 and all others 0, so 128 itself counts as paper.
    cv::compare(darkest, 128, ink, cv::CMP_LT);
    return ink;
}

namespace {

// The weights of DRD: the reciprocal of the distance from the middle of a
// 5 x 5 square, 0 in the middle, normalised to a sum of 1.
std::array<std::array<double, 5>, 5> DrdWeights() {
    std::array<std::array<double, 5>, 5> weights{};
    double total = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            // Before normalising, the neighbour at (1, 2) weighs 1 and the corner (0, 0) weighs
            // 1/sqrt(8), about 0.354.
            weights[i][j] = i == 2 && j == 2 ? 0 : 1 / std::hypot(i - 2, j - 2);
            total += weights[i][j];
        }
    }
    for (auto& row : weights) {
        for (double& w : row)
            w /= total;
    }
    return weights;
}

// The 8 x 8 blocks of the truth holding both ink and paper.
long NonUniformBlocks(const cv::Mat& truth) {
    long count = 0;
    // Partial blocks at the right and bottom are skipped, so a 20 x 20 truth has only 2 x 2
    // blocks.
    for (int by = 0; by + 8 <= truth.rows; by += 8) {
        for (int bx = 0; bx + 8 <= truth.cols; bx += 8) {
            const int ink = cv::countNonZero(truth(cv::Rect(bx, by, 8, 8)));
            count += ink != 0 && ink != 64;
        }
    }
    return count;
}

} // namespace

Binarisation MeasureBinarisation(const cv::Mat& ink, const cv::Mat& truth) {
    CV_Assert(ink.size() == truth.size() && ink.type() == CV_8UC1 && truth.type() == CV_8UC1);
    // Being static, the weights are built once, on the first call.
    static const auto weights = DrdWeights();
    double truePositive = 0, falsePositive = 0, falseNegative = 0, distortion = 0;
    for (int y = 0; y < ink.rows; ++y) {
        const uchar* b = ink.ptr<uchar>(y);
        const uchar* g = truth.ptr<uchar>(y);
        for (int x = 0; x < ink.cols; ++x) {
            const bool mine = b[x] != 0, real = g[x] != 0;
            truePositive += mine && real;
            falsePositive += mine && !real;
            falseNegative += !mine && real;
            if (mine == real)
                continue;
            for (int i = -2; i <= 2; ++i) {
                if (y + i < 0 || y + i >= ink.rows)
                    continue;
                const uchar* t = truth.ptr<uchar>(y + i);
                for (int j = -2; j <= 2; ++j) {
                    // A wrong ink pixel whose 24 neighbours are all paper adds exactly 1, since
                    // the weights sum to 1; neighbours outside the image add nothing.
                    if (x + j >= 0 && x + j < ink.cols && (t[x + j] != 0) != mine)
                        distortion += weights[i + 2][j + 2];
                }
            }
        }
    }
    Binarisation result;
    const double precision = truePositive / std::max(1.0, truePositive + falsePositive);
    const double recall = truePositive / std::max(1.0, truePositive + falseNegative);
    // For example, precision 0.8 and recall 0.6 give 200 * 0.48 / 1.4, about 68.6.
    result.fMeasure = precision + recall > 0 ? 200 * precision * recall / (precision + recall) : 0;
    // A truth with no non-uniform block divides by 1.
    result.drd = distortion / std::max(1L, NonUniformBlocks(truth));
    return result;
}

double ShareOf(const cv::Mat& mask, const cv::Mat& where) {
    const int total = cv::countNonZero(where);
    // An empty region reports a share of 1.
    return total ? static_cast<double>(cv::countNonZero(mask & where)) / total : 1.0;
}

cv::Mat OfColour(const cv::Mat& picture, int channel, int margin) {
    if (picture.channels() != 3)
        return cv::Mat::zeros(picture.size(), CV_8UC1);
    cv::Mat planes[3], wide[3];
    cv::split(picture, planes);
    for (int k = 0; k < 3; ++k)
        planes[k].convertTo(wide[k], CV_16S);
    const cv::Mat others = cv::max(wide[(channel + 1) % 3], wide[(channel + 2) % 3]);
    cv::Mat mask;
    // For example, BGR (40, 50, 200) with channel 2 and margin 100 gives 200 - 50 = 150, which
    // sets the pixel.
    cv::compare(wide[channel] - others, margin, mask, cv::CMP_GE);
    return mask;
}

Level PaperLevel(const cv::Mat& filtered, const cv::Mat& where) {
    cv::Mat grey = filtered;
    if (filtered.channels() == 3)
        cv::cvtColor(filtered, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation, where);
    return {mean[0], deviation[0]};
}
