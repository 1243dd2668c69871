#include "ocr/Deskew.h"

#include "ocr/OcrEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <opencv2/imgproc.hpp>

namespace {

// Below this the search's answer is a guess: Leptonica scores how much more
// the best angle lines up the ink than the worst.
constexpr float MinConfidence = 1.0f;
constexpr double MinAngle = 0.2;
// A band is tall enough to hold a good many lines of text.
constexpr int BandRows = 800;
constexpr double DegreesToRadians = 3.14159265358979323846 / 180;

} // namespace

double SkewAngle(const cv::Mat& picture) {
    if (picture.empty())
        return 0;
    const std::optional<std::pair<float, float>> skew = TheOcrEngines().findSkew(picture);
    if (!skew || skew->second < MinConfidence)
        return 0;
    const float angle = skew->first;
    // Leptonica gives the clockwise turn that levels the lines; lines that
    // rise to the right want just that.
    return angle;
}

double LevelPicture::Slope(double y) const {
    if (!levelled)
        return 0;
    double slope = slopes.front();
    if (y >= middles.back()) {
        slope = slopes.back();
    } else if (y > middles.front()) {
        const std::size_t k =
            std::size_t(std::upper_bound(middles.begin(), middles.end(), y) - middles.begin());
        const double t = (y - middles[k - 1]) / (middles[k] - middles[k - 1]);
        slope = slopes[k - 1] + t * (slopes[k] - slopes[k - 1]);
    }
    return slope;
}

double LevelPicture::Rise(double x, double y) const {
    return (x - picture.cols / 2.0) * Slope(y);
}

LevelPicture Level(const cv::Mat& picture) {
    LevelPicture level;
    level.picture = picture;
    const int bands = std::clamp(picture.rows / BandRows, 1, 6);
    const double whole = SkewAngle(picture);
    bool slanted = false;
    for (int k = 0; k < bands; ++k) {
        const int top = picture.rows * k / bands, bottom = picture.rows * (k + 1) / bands;
        // A band without a clear answer slants as the whole page does.
        double angle = bands == 1 ? whole : SkewAngle(picture.rowRange(top, bottom));
        if (angle == 0)
            angle = whole;
        slanted = slanted || std::abs(angle) >= MinAngle;
        level.slopes.push_back(std::tan(angle * DegreesToRadians));
        level.middles.push_back((top + bottom) / 2.0);
    }
    if (!slanted)
        return level;
    level.levelled = true;
    // Each row of the level picture reads the page where the slant took it.
    cv::Mat mapX(picture.rows, picture.cols, CV_32FC1), mapY(picture.rows, picture.cols, CV_32FC1);
    const double middle = picture.cols / 2.0;
    for (int y = 0; y < picture.rows; ++y) {
        float* xs = mapX.ptr<float>(y);
        float* ys = mapY.ptr<float>(y);
        const double slope = level.Slope(y);
        for (int x = 0; x < picture.cols; ++x) {
            xs[x] = float(x);
            ys[x] = float(y - (x - middle) * slope);
        }
    }
    cv::Mat levelled;
    cv::remap(picture, levelled, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar(255));
    cv::threshold(levelled, level.picture, 127, 255, cv::THRESH_BINARY);
    return level;
}

cv::Rect BoxOnPage(const cv::Rect& box, const LevelPicture& level, cv::Size page) {
    if (!level.levelled)
        return box;
    double top = 1e300, bottom = -1e300;
    for (const double x : {double(box.x), double(box.x + box.width)}) {
        top = std::min(top, box.y - level.Rise(x, box.y));
        bottom = std::max(bottom, box.y + box.height - level.Rise(x, box.y + box.height));
    }
    const int y = int(std::floor(top));
    return cv::Rect(box.x, y, box.width, int(std::ceil(bottom)) - y) &
           cv::Rect(0, 0, page.width, page.height);
}
