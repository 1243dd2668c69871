// How dark the ink stays in whiten and grey against a plain division of the
// page by its paper: for each straightened page given, the paper's level is
// taken independently of the filters (a grey closing 3 mm wide, which fills
// the strokes of print with the paper around them, smoothed over 2 mm), the
// page's grey is divided by it so that paper is 255, and the ink is where
// that division is below 160, 5 % or more from the page's edges (what lies
// along them may be desk, which the filters make paper). Printed: the 5th percentile and the median
// of the ink's grey, and the paper's median, for the division and each filter.
//
// build/release/bench/page/eval_ink PAGE...
#include "core/ImageFile.h"
#include "page/PageFilter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

double Quantile(const cv::Mat& grey, const cv::Mat& where, double share) {
    std::vector<uchar> values;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (where.at<uchar>(y, x))
                values.push_back(grey.at<uchar>(y, x));
    if (values.empty())
        return -1;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

cv::Mat GreyOf(const cv::Mat& picture) {
    if (picture.channels() == 1)
        return picture;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: eval_ink PAGE...\n");
        return 2;
    }
    std::printf("%-28s %17s %17s %17s\n", "page", "division", "whiten", "grey");
    std::printf("%-28s %17s %17s %17s\n", "", "ink p5/p50 paper", "ink p5/p50 paper",
                "ink p5/p50 paper");
    for (int k = 1; k < argc; ++k) {
        const cv::Mat page = DecodeFile(argv[k]);
        if (page.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[k]);
            return 1;
        }
        const cv::Mat grey = GreyOf(page);
        const double perMm = std::min(page.cols, page.rows) / 210.0;
        const int closing = 2 * static_cast<int>(1.5 * perMm) + 1;
        cv::Mat paper;
        cv::morphologyEx(grey, paper, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
        paper.convertTo(paper, CV_32F);
        cv::GaussianBlur(paper, paper, {0, 0}, 2 * perMm);
        cv::Mat divided;
        grey.convertTo(divided, CV_32F);
        cv::divide(divided, cv::max(paper, 1.0), divided, 255);
        divided.convertTo(divided, CV_8U);
        cv::Mat inside = cv::Mat::zeros(page.size(), CV_8UC1);
        const int dx = page.cols / 20, dy = page.rows / 20;
        inside(cv::Rect(dx, dy, page.cols - 2 * dx, page.rows - 2 * dy)).setTo(255);
        const cv::Mat ink = (divided < 160) & inside;
        const cv::Mat clear = (divided >= 235) & inside;
        std::printf("%-28s", std::filesystem::path(argv[k]).filename().string().c_str());
        const auto show = [&](const cv::Mat& picture) {
            std::printf("   %4.0f/%4.0f %5.0f", Quantile(picture, ink, 0.05),
                        Quantile(picture, ink, 0.5), Quantile(picture, clear, 0.5));
        };
        show(divided);
        show(GreyOf(FilterPage(page, {PageFilter::Whiten, false}).picture));
        show(GreyOf(FilterPage(page, {PageFilter::Grey, false}).picture));
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
