/*
 * Scores a straightened page against the flat page it came from. Both are made grey and resized to
 * one common size. Dense DIS optical flow from the flat page to the result gives the mean
 * displacement. Mean SSIM over a three-level pyramid gives the similarity. Ssim needs two grey
 * pictures of equal size, which GreyAt supplies.
 */
#include "PageDistortion.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace {

constexpr int MeasureWidth = 620;

cv::Mat GreyAt(const cv::Mat& picture, cv::Size size) {
    cv::Mat grey, scaled;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else
        grey = picture;
    cv::resize(grey, scaled, size, 0, 0, cv::INTER_AREA);
    return scaled;
}

// The mean SSIM of two grey pictures, Gaussian window of 1.5 pixels.
double Ssim(const cv::Mat& a8, const cv::Mat& b8) {
    cv::Mat a, b;
    a8.convertTo(a, CV_64F);
    b8.convertTo(b, CV_64F);
    // c1 and c2 keep each division finite where both means or both variances are zero, as on blank
    // paper.
    const double c1 = 6.5025, c2 = 58.5225;
    const auto blur = [](const cv::Mat& m) {
        cv::Mat out;
        cv::GaussianBlur(m, out, cv::Size(11, 11), 1.5);
        return out;
    };
    const cv::Mat ma = blur(a), mb = blur(b);
    const cv::Mat va = blur(a.mul(a)) - ma.mul(ma), vb = blur(b.mul(b)) - mb.mul(mb);
    const cv::Mat cov = blur(a.mul(b)) - ma.mul(mb);
    cv::Mat numerator = (2 * ma.mul(mb) + c1).mul(2 * cov + c2);
    cv::Mat denominator = (ma.mul(ma) + mb.mul(mb) + c1).mul(va + vb + c2);
    cv::Mat map;
    cv::divide(numerator, denominator, map);
    return cv::mean(map)[0];
}

} // namespace

PageDistortion MeasureDistortion(const cv::Mat& flat, const cv::Mat& result) {
    // The height follows the flat page's proportions, so a result of other proportions is
    // stretched to match. A flat page of 840 by 1188 gives 620 by 876.86, rounded to 877.
    const cv::Size size(MeasureWidth,
                        int(std::lround(MeasureWidth * double(flat.rows) / flat.cols)));
    const cv::Mat a = GreyAt(flat, size), b = GreyAt(result, size);
    PageDistortion d;
    cv::Mat flow;
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    // The flow is computed from the flat page to the result, so each vector says where a flat
    // pixel's content moved to.
    dis->calc(a, b, flow);
    std::vector<cv::Mat> parts;
    cv::split(flow, parts);
    cv::Mat length;
    cv::magnitude(parts[0], parts[1], length);
    d.local = cv::mean(length)[0];
    cv::Mat sa = a, sb = b;
    for (int scale = 0; scale < 3; ++scale) {
        // Each level weighs a third. pyrDown then halves both sides, so the second pass compares
        // half-size pictures and the third quarter-size ones.
        d.ssim += Ssim(sa, sb) / 3;
        cv::pyrDown(sa, sa);
        cv::pyrDown(sb, sb);
    }
    return d;
}
