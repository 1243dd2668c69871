#include "ocr/Deskew.h"

#include <cmath>
#include <memory>
#include <vector>

#include <leptonica/allheaders.h>
#include <opencv2/imgproc.hpp>

namespace {

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};

// Below this the search's answer is a guess: Leptonica scores how much more
// the best angle lines up the ink than the worst.
constexpr float MinConfidence = 1.0f;
constexpr double MinAngle = 0.2;

} // namespace

double SkewAngle(const cv::Mat& picture) {
    if (picture.empty())
        return 0;
    const std::unique_ptr<PIX, PixDeleter> pix(pixCreate(picture.cols, picture.rows, 1));
    if (!pix)
        return 0;
    l_uint32* data = pixGetData(pix.get());
    const int words = pixGetWpl(pix.get());
    for (int y = 0; y < picture.rows; ++y) {
        const unsigned char* row = picture.ptr<unsigned char>(y);
        l_uint32* line = data + std::ptrdiff_t(y) * words;
        for (int x = 0; x < picture.cols; ++x)
            if (row[x] < 128)
                SET_DATA_BIT(line, x);
    }
    l_float32 angle = 0, confidence = 0;
    if (pixFindSkew(pix.get(), &angle, &confidence) != 0 || confidence < MinConfidence)
        return 0;
    // Leptonica gives the clockwise turn that levels the lines; lines that
    // rise to the right want just that.
    return angle;
}

LevelPicture Level(const cv::Mat& picture) {
    LevelPicture level;
    const double angle = SkewAngle(picture);
    if (std::abs(angle) < MinAngle) {
        level.picture = picture;
        return level;
    }
    // OpenCV turns counter-clockwise for positive angles.
    const cv::Point2f centre(picture.cols / 2.0f, picture.rows / 2.0f);
    cv::Matx23d turn = cv::getRotationMatrix2D(centre, -angle, 1.0);
    const cv::Rect2f bounds =
        cv::RotatedRect(centre, cv::Size2f(picture.size()), float(-angle)).boundingRect2f();
    turn(0, 2) += bounds.width / 2.0 - centre.x;
    turn(1, 2) += bounds.height / 2.0 - centre.y;
    cv::warpAffine(picture, level.picture, turn,
                   cv::Size(int(std::ceil(bounds.width)), int(std::ceil(bounds.height))),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::threshold(level.picture, level.picture, 127, 255, cv::THRESH_BINARY);
    cv::invertAffineTransform(turn, level.toPage);
    level.turned = true;
    return level;
}

cv::Rect BoxOnPage(const cv::Rect& box, const LevelPicture& level, cv::Size page) {
    if (!level.turned)
        return box;
    std::vector<cv::Point2f> corners = {
        cv::Point2f(float(box.x), float(box.y)),
        cv::Point2f(float(box.x + box.width), float(box.y)),
        cv::Point2f(float(box.x + box.width), float(box.y + box.height)),
        cv::Point2f(float(box.x), float(box.y + box.height))};
    cv::transform(corners, corners, level.toPage);
    return cv::boundingRect(corners) & cv::Rect(0, 0, page.width, page.height);
}
