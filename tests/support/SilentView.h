#pragma once

#include "core/ImageView.h"

// An ImageView that draws and says nothing, for benchmarks of the commands.
class SilentView : public ImageView {
  public:
    void ClearView(bool) override {}
    void ShowImage(const cv::Mat&, std::int32_t, std::int32_t) override {}
    void MarkPick(std::int32_t, std::int32_t) override {}
    void ShowInfo(const std::string&) override {}
};
