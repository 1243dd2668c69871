#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>

// The display as the commands need it. The window implements it on its image
// area; the command line with a view that draws nothing. All coordinates are
// display pixels of the image area, origin at its top-left corner.
class ImageView {
  public:
    virtual ~ImageView() = default;

    // Fills the whole area with its background colour and outlines it in the
    // current pen; with WhitePen the pen turns white first (its width stays).
    virtual void ClearView(bool WhitePen) = 0;

    // Draws the image stretched into the rectangle from (0, 0) to (Width,
    // Height). Zero or negative sizes are handed on as they are. The image is
    // only borrowed for the call.
    virtual void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) = 0;

    // Draws the small red pick mark around display point (X, Y); leaves the
    // pen red and two pixels wide.
    virtual void MarkPick(std::int32_t X, std::int32_t Y) = 0;

    // Tells the user something and returns once it has been read.
    virtual void ShowInfo(const std::string& Text) = 0;
};

// The pen of the image area. It carries over from one drawing to the next:
// black and one pixel wide at start, red and two pixels wide after a mark, and
// white (width unchanged) after a clear with WhitePen. A clear without
// WhitePen, as on loading, therefore frames the area in whatever pen the last
// drawing left. Colours are 0x00BBGGRR.
struct ViewPen {
    static constexpr std::uint32_t Black = 0x000000;
    static constexpr std::uint32_t White = 0xFFFFFF;
    static constexpr std::uint32_t Red = 0x0000FF;

    std::uint32_t colour = Black;
    int width = 1;

    void OnClear(bool WhitePen) {
        if (WhitePen)
            colour = White;
    }
    void OnMark() {
        colour = Red;
        width = 2;
    }

    friend bool operator==(const ViewPen&, const ViewPen&) = default;
};

// A view for work without a window: it draws nothing and keeps the last
// thing a command told the user, for the message of that piece of work.
class CollectingView : public ImageView {
  public:
    void ClearView(bool) override {}
    void ShowImage(const cv::Mat&, std::int32_t, std::int32_t) override {}
    void MarkPick(std::int32_t, std::int32_t) override {}
    void ShowInfo(const std::string& Text) override { said = Text; }

    std::string said;
};
