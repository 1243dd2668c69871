/*
 * Checks WriteWorkPng against OpenCV's own PNG reader. Eight- and sixteen-bit images with one,
 * three or four channels must read back sample for sample, both whole and as a cut-out whose rows
 * are not contiguous. Other types, an empty image and a path in a missing folder must be refused,
 * and a refused type must leave no file behind.
 */
#include "core/WorkPng.h"

#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

TEST(WorkPng, DecodesToTheSameSamplesAsTheLibrarysOwnPng) {
    const TempDir dir;
    for (int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4}) {
        SCOPED_TRACE(type);
        cv::Mat picture(37, 53, type);
        // randu's upper bound is exclusive, so 256 and 65536 fill the whole range of 8-bit and
        // 16-bit samples.
        cv::randu(picture, 0, type == CV_8UC1 || type == CV_8UC3 || type == CV_8UC4 ? 256 : 65536);
        const std::string ours = dir.File("ours.png");
        ASSERT_TRUE(WriteWorkPng(ours, picture));
        EXPECT_TRUE(SameImage(cv::imread(ours, cv::IMREAD_UNCHANGED), picture));

        // A cut-out, whose rows are not next to each other in memory.
        const cv::Mat part = picture(cv::Rect(3, 5, 20, 11));
        ASSERT_TRUE(WriteWorkPng(ours, part));
        EXPECT_TRUE(SameImage(cv::imread(ours, cv::IMREAD_UNCHANGED), part));
    }
}

TEST(WorkPng, DeclinesWhatPngCannotHoldAndWhereItCannotWrite) {
    const TempDir dir;
    const std::string path = dir.File("w.png");
    for (int type : {CV_32FC1, CV_8UC2, CV_16SC3, CV_64FC3}) {
        EXPECT_FALSE(WriteWorkPng(path, cv::Mat(4, 4, type, cv::Scalar::all(1)))) << type;
        // A refused type must not leave even a partial file at the path.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(WriteWorkPng(path, cv::Mat()));
    EXPECT_FALSE(WriteWorkPng(dir.File("none/w.png"), cv::Mat(4, 4, CV_8UC3)));
}

} // namespace
