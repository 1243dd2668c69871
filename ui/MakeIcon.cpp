// Draws the program's 128 x 128 icon and writes it as a 32-bit PNG to the
// path given: a sheet lying askew, its four corners marked in red, and the
// upright sheet it becomes.

#include <array>
#include <cstdio>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Colours are blue, green, red, alpha.
const cv::Scalar Tile(180, 110, 40, 255);
const cv::Scalar Sheet(250, 250, 250, 255);
const cv::Scalar Ghost(235, 200, 160, 255);
const cv::Scalar Ink(120, 80, 40, 255);
const cv::Scalar Mark(40, 40, 230, 255);

void RoundedTile(cv::Mat& icon) {
    const int radius = 22;
    const int size = icon.cols;
    cv::rectangle(icon, {radius, 4}, {size - 1 - radius, size - 5}, Tile, cv::FILLED);
    cv::rectangle(icon, {4, radius}, {size - 5, size - 1 - radius}, Tile, cv::FILLED);
    for (const cv::Point centre :
         {cv::Point(radius + 4, radius + 4), cv::Point(size - 5 - radius, radius + 4),
          cv::Point(radius + 4, size - 5 - radius),
          cv::Point(size - 5 - radius, size - 5 - radius)}) {
        cv::circle(icon, centre, radius, Tile, cv::FILLED, cv::LINE_AA);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: zarquent_make_icon OUTPUT.png\n", stderr);
        return 2;
    }
    cv::Mat icon(128, 128, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    RoundedTile(icon);

    // The upright result behind, the askew photograph in front.
    cv::rectangle(icon, {40, 22}, {106, 104}, Ghost, cv::FILLED, cv::LINE_AA);
    const std::vector<cv::Point> askew{{22, 36}, {88, 20}, {100, 100}, {30, 108}};
    cv::fillConvexPoly(icon, askew, Sheet, cv::LINE_AA);
    cv::polylines(icon, askew, true, Ink, 2, cv::LINE_AA);
    for (int row = 0; row < 4; ++row) {
        const int y = 48 + row * 14;
        cv::line(icon, {36, y}, {82 + row, y - 10 + row * 2}, Ink, 2, cv::LINE_AA);
    }
    for (const cv::Point& corner : askew) {
        cv::rectangle(icon, corner - cv::Point(5, 5), corner + cv::Point(5, 5), Mark, 3,
                      cv::LINE_AA);
    }
    return cv::imwrite(argv[1], icon) ? 0 : 1;
}
