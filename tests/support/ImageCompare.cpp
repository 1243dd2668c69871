/*
 * Compares two images as a gtest predicate: first size, then type, then the raw bytes pixel by
 * pixel in row order. It stops at the first pixel that differs and reports each of its bytes.
 */
#include "tests/support/ImageCompare.h"

#include <cstring>
#include <sstream>

#include <opencv2/core.hpp>

testing::AssertionResult SameImage(const cv::Mat& actual, const cv::Mat& expected) {
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure()
               << "size " << actual.cols << "x" << actual.rows << ", expected " << expected.cols
               << "x" << expected.rows;
    }
    if (actual.type() != expected.type()) {
        return testing::AssertionFailure() << "type " << cv::typeToString(actual.type())
                                           << ", expected " << cv::typeToString(expected.type());
    }
    const std::size_t pixelBytes = actual.elemSize();
    for (int y = 0; y < actual.rows; ++y) {
        for (int x = 0; x < actual.cols; ++x) {
            // ptr(y, x) gives each pixel's own address, so regions cut from a larger picture
            // compare correctly even though their rows are not contiguous.
            const uchar* a = actual.ptr(y, x);
            const uchar* e = expected.ptr(y, x);
            if (std::memcmp(a, e, pixelBytes) != 0) {
                std::ostringstream values;
                for (std::size_t k = 0; k < pixelBytes; ++k) {
                    // Each byte prints as actual/expected, e.g. a three-channel pixel can read
                    // "10/10 200/199 90/90".
                    values << (k ? " " : "") << int(a[k]) << "/" << int(e[k]);
                }
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y
                                                   << "): bytes actual/expected " << values.str();
            }
        }
    }
    return testing::AssertionSuccess();
}
