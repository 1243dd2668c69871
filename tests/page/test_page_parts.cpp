// The parts of the page filters against plain versions of what they compute:
// Sauvola's threshold from banded integral images against the window summed
// pixel by pixel, the banded despeckle against one labelling of the whole
// page, and the whitening of a part against the part of the whole.
#include "page/InkSpots.h"
#include "page/PaperEstimate.h"
#include "page/SauvolaInk.h"
#include "tests/page/TestPages.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A grey picture with both texture and flat areas: noise, dark blobs, and a
// band of plain paper, so that windows see every kind of contrast.
cv::Mat Texture(cv::Size size, int seed) {
    cv::RNG random(static_cast<std::uint64_t>(seed));
    cv::Mat grey(size, CV_8UC1);
    random.fill(grey, cv::RNG::UNIFORM, 150, 256);
    for (int k = 0; k < size.area() / 400; ++k) {
        const cv::Point centre(random.uniform(0, size.width), random.uniform(0, size.height));
        cv::circle(grey, centre, random.uniform(1, 6), random.uniform(0, 120), cv::FILLED);
    }
    grey.rowRange(size.height / 3, size.height / 3 + 20).setTo(255);
    return grey;
}

// Sauvola's threshold at one pixel, from the window summed in double.
double PlainThreshold(const cv::Mat& grey, int x, int y, int radius, double k, double range) {
    double sum = 0, square = 0, count = 0;
    for (int v = std::max(0, y - radius); v <= std::min(grey.rows - 1, y + radius); ++v) {
        for (int u = std::max(0, x - radius); u <= std::min(grey.cols - 1, x + radius); ++u) {
            const double g = grey.at<uchar>(v, u);
            sum += g;
            square += g * g;
            ++count;
        }
    }
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(0.0, square / count - mean * mean));
    return mean * (1 + k * (deviation / range - 1));
}

TEST(SauvolaInk, EqualsTheThresholdOfTheWindowSummedPixelByPixel) {
    const struct {
        cv::Size size;
        int radius;
        double k;
    } cases[] = {
        {{97, 600}, 6, 0.1}, // bands of rows joined, windows cut at every edge
        {{40, 30}, 25, 0.2}, // windows wider than the picture
        {{260, 270}, 12, 0.34},
        {{1, 300}, 3, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) +
                     " radius " + std::to_string(c.radius));
        const cv::Mat grey = Texture(c.size, c.radius);
        const cv::Mat ink = SauvolaInk(grey, c.radius, c.k, 128);
        int compared = 0, differ = 0;
        for (int y = 0; y < grey.rows; ++y) {
            for (int x = 0; x < grey.cols; ++x) {
                const double threshold = PlainThreshold(grey, x, y, c.radius, c.k, 128);
                const double g = grey.at<uchar>(y, x);
                // Single precision may fall either way where the grey is
                // within a rounding of the threshold.
                if (std::abs(g - threshold) < 1e-3)
                    continue;
                ++compared;
                differ += (ink.at<uchar>(y, x) == 255) != (g < threshold);
            }
        }
        EXPECT_EQ(differ, 0) << "of " << compared;
        EXPECT_GT(compared, grey.total() * 99 / 100);
    }
}

TEST(InkSpots, RemovesJustThePiecesSmallerThanTheLeastAsOneLabellingWould) {
    for (const int least : {2, 3, 5, 9}) {
        for (const double density : {0.03, 0.15, 0.4}) {
            SCOPED_TRACE("least " + std::to_string(least) + ", density " + std::to_string(density));
            // Rows enough for several bands, so that pieces cross their edges.
            cv::Mat unit(700, 90, CV_32FC1);
            cv::RNG(least * 100 + static_cast<int>(density * 100))
                .fill(unit, cv::RNG::UNIFORM, 0, 1);
            const cv::Mat ink = unit < density;

            cv::Mat labels, stats, centres;
            const int count = cv::connectedComponentsWithStats(ink, labels, stats, centres, 8);
            cv::Mat expected = ink.clone();
            for (int label = 1; label < count; ++label) {
                if (stats.at<int>(label, cv::CC_STAT_AREA) < least)
                    expected.setTo(0, labels == label);
            }
            cv::Mat despeckled = ink.clone();
            RemoveInkSpots(despeckled, least);
            EXPECT_TRUE(SameImage(despeckled, expected));
        }
    }
}

TEST(PaperEstimate, WhitensAPartAsItWhitensTheWhole) {
    const cv::Mat photo = Photographed(PrintedPage(true).picture);
    const PaperEstimate paper(Reduce(photo));
    const cv::Mat whole = paper.Whiten(photo);
    for (const cv::Rect part : {cv::Rect(0, 0, 600, 850), cv::Rect(123, 457, 201, 99),
                                cv::Rect(599, 849, 1, 1), cv::Rect(0, 300, 1, 550)}) {
        SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
        EXPECT_TRUE(SameImage(paper.Whiten(photo, part), whole(part)));
    }
}

} // namespace
