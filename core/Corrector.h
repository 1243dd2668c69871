#pragma once

#include "core/ImageView.h"
#include "core/SizeMode.h"
#include "core/Types.h"
#include "core/WorkFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <opencv2/core/mat.hpp>

// The one picture that the user works on, and the commands on it. Each window
// and each command-line run owns one Corrector. The commands draw only through
// the ImageView, read and write files only through the image library, and
// report refusals through ImageView::ShowInfo. An exception that a command
// throws ends it where it stands; what it changed before stays changed.
//
// Two coordinate spaces meet here: display pixels of the image area (what
// PickPoint receives and MarkPick draws at) and source-picture pixels (what
// PickedPoints and every Quad hold). The zoom box's percentage converts
// between them.
class Corrector {
  public:
    // Work files go into workFolder, which must exist and stay for the
    // Corrector's life.
    explicit Corrector(ImageView& view, std::filesystem::path workFolder = ProcessWorkFolder());

    // Clears the view in the pen as it stands, decodes Path unchanged into
    // CurrentImage (no image when it cannot be decoded), resets PickIndex to -1
    // and shows the picture at its own size.
    void LoadSource(const std::string& Path);

    // Counts the click (PickIndex grows first, always). For the first four
    // clicks since the load, stores the display point converted to source
    // pixels, Round(X * 100 / zoom), and marks it at the display point.
    // Throws ConvertError for a zoom text that is no number, ZeroDivideError
    // for zero, InvalidOpError for a coordinate beyond 32 bits.
    void PickPoint(std::int32_t X, std::int32_t Y, std::string_view ZoomPercent);

    // Puts the four picked slots into Quad order and rectifies the source onto
    // the rectangle from the origin to the bottom-right corner. Tells the user
    // and changes nothing when no picture is loaded.
    void ManualCorrect();

    // Clears the view with a white pen and draws the source file, decoded
    // anew, scaled by zoom / 100. CurrentImage is not touched. Throws like
    // PickPoint for a zoom text that is no number.
    void ZoomView(std::string_view ZoomPercent);

    // Writes CurrentImage to Path in the format of its extension, atomically.
    // Tells the user when there is no image; throws SaveError naming the file
    // when the save fails, leaving any existing file intact.
    void SaveCurrent(const std::string& Path);

    // Warps the picture at Path so that the Quad's corners go to (0, 0),
    // (BR.x, 0), BR, (0, BR.y), keeps the top-left BR.x by BR.y pixels (cut to
    // the picture's size), writes them to the work file "1.png", reads it back
    // into CurrentImage and shows it on a view cleared with a white pen.
    // Declines, telling the user and changing nothing, when BR.x or BR.y is
    // below 1, the source cannot be decoded, or the work file cannot be
    // written or read back.
    void RectifyQuad(const std::string& Path, const Quad& quad);

    // Straightens the picture at Path onto a rectangle at the origin whose
    // size the mode decides. Corner is RectifyQuad on the corners rounded
    // with Round. The other modes map the quad's corners to (0, 0), (W, 0),
    // (W, H), (0, H) with RectifyQuad's warp and keep all W by H pixels (see
    // TargetSize), inside the picture or not; the result takes the same way
    // through the work file into CurrentImage and onto the view. Declines,
    // telling the user and changing nothing, when the quad is not proper
    // (IsProperQuad; for Corner neither before nor after rounding), when the
    // size is beyond the limits of SizeMode, and where RectifyQuad declines.
    void RectifyOnto(const std::string& Path, const QuadF& quad, SizeMode mode);

    const std::string& SourcePath() const { return m_sourcePath; }
    const cv::Mat& CurrentImage() const { return m_currentImage; }
    const std::array<TPoint, 4>& PickedPoints() const { return m_pickedPoints; }
    std::int32_t PickIndex() const { return m_pickIndex; }

    ImageView& View() const { return m_view; }
    const std::filesystem::path& WorkFolder() const { return m_workFolder; }

  private:
    // Takes a straightened picture through the work file "1.png" into
    // CurrentImage and shows it on a view cleared with a white pen; tells the
    // user and changes nothing when the file cannot be written or read back.
    void KeepResult(const cv::Mat& picture);

    ImageView& m_view;
    std::filesystem::path m_workFolder;

    std::string m_sourcePath;
    cv::Mat m_currentImage;
    std::array<TPoint, 4> m_pickedPoints{};
    std::int32_t m_pickIndex = -1;
};
