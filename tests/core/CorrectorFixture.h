#pragma once

#include "core/Corrector.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

#include <opencv2/core/mat.hpp>
#include <opencv2/imgcodecs.hpp>

// A Corrector on a recording view with a work folder of its own, and a
// folder for the pictures a test writes.
class CorrectorFixture : public testing::Test {
  protected:
    std::string Write(const cv::Mat& image, const std::string& name = "source.png") {
        const std::string path = dir.File(name);
        EXPECT_TRUE(cv::imwrite(path, image));
        return path;
    }

    TempDir dir;
    TempDir work;
    RecordingView view;
    Corrector corrector{view, work.Path()};
};
