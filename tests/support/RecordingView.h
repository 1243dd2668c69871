#pragma once

#include "core/ImageView.h"

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

// An ImageView that draws nothing and writes down every request, with the pen
// each drawing was made in.
class RecordingView : public ImageView {
  public:
    enum class Kind { Clear, Show, Mark, Info };

    struct Call {
        Kind kind;
        ViewPen pen; // the pen after the call's own pen change
        bool whitePen = false;
        cv::Mat image;      // a copy of what ShowImage received
        std::int32_t a = 0; // ShowImage: width, MarkPick: X
        std::int32_t b = 0; // ShowImage: height, MarkPick: Y
        std::string text;   // ShowInfo
    };

    void ClearView(bool WhitePen) override {
        pen.OnClear(WhitePen);
        calls.push_back({Kind::Clear, pen, WhitePen, {}, 0, 0, {}});
    }
    void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) override {
        calls.push_back({Kind::Show, pen, false, Image.clone(), Width, Height, {}});
    }
    void MarkPick(std::int32_t X, std::int32_t Y) override {
        pen.OnMark();
        calls.push_back({Kind::Mark, pen, false, {}, X, Y, {}});
    }
    void ShowInfo(const std::string& Text) override {
        calls.push_back({Kind::Info, pen, false, {}, 0, 0, Text});
    }

    std::vector<Kind> Kinds() const {
        std::vector<Kind> kinds;
        for (const Call& call : calls)
            kinds.push_back(call.kind);
        return kinds;
    }

    ViewPen pen;
    std::vector<Call> calls;
};
