#pragma once

#include <gtest/gtest.h>

#include <opencv2/core/mat.hpp>

// Succeeds when both images have the same size, type and pixels; otherwise
// says which of these differs and where the first differing pixel is.
// Use as EXPECT_TRUE(SameImage(actual, expected)).
testing::AssertionResult SameImage(const cv::Mat& actual, const cv::Mat& expected);
