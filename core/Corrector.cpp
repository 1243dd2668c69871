#include "core/Corrector.h"

#include "core/Errors.h"
#include "core/FloatText.h"
#include "core/ImageFile.h"
#include "core/Messages.h"
#include "core/OrderCorners.h"
#include "core/ProperQuad.h"
#include "core/Rounding.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Warps `source` so that the four corners (in Quad order) go to the corners
// of the rectangle from the origin to `corner`, into a picture of `size`:
// bilinear, black outside.
cv::Mat Straighten(const cv::Mat& source, const std::array<cv::Point2f, 4>& from, cv::Size corner,
                   cv::Size size) {
    const float right = static_cast<float>(corner.width);
    const float bottom = static_cast<float>(corner.height);
    const std::array<cv::Point2f, 4> to{cv::Point2f{0, 0}, cv::Point2f{right, 0},
                                        cv::Point2f{right, bottom}, cv::Point2f{0, bottom}};
    // The warp receives the transform as 32-bit floats; passing the library's
    // 64-bit result directly moves a few dozen pixels of every picture.
    cv::Mat transform;
    cv::getPerspectiveTransform(from.data(), to.data()).convertTo(transform, CV_32F);
    cv::Mat straightened;
    cv::warpPerspective(source, straightened, transform, size, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return straightened;
}

} // namespace

Corrector::Corrector(ImageView& view, std::filesystem::path workFolder)
    : m_view(view), m_workFolder(std::move(workFolder)) {
}

void Corrector::LoadSource(const std::string& Path) {
    m_view.ClearView(false);
    m_sourcePath = Path;
    m_currentImage = DecodeFile(m_sourcePath);
    m_pickIndex = -1;
    if (!m_currentImage.empty()) {
        m_view.ShowImage(m_currentImage, m_currentImage.cols, m_currentImage.rows);
    }
}

void Corrector::PickPoint(std::int32_t X, std::int32_t Y, std::string_view ZoomPercent) {
    // Clicks go on counting after the fourth; only a load resets the count.
    // Saturating keeps the counter defined however long the user clicks.
    if (m_pickIndex < std::numeric_limits<std::int32_t>::max())
        ++m_pickIndex;
    if (m_pickIndex > 3)
        return;

    const double zoom = TextToFloat(ZoomPercent);
    if (zoom == 0)
        throw ZeroDivideError();
    const double displayToSource = 100 / zoom;

    TPoint& slot = m_pickedPoints[static_cast<std::size_t>(m_pickIndex)];
    slot.x = Round(X * displayToSource);
    slot.y = Round(Y * displayToSource);
    m_view.MarkPick(X, Y);
}

void Corrector::ManualCorrect() {
    if (m_currentImage.empty()) {
        m_view.ShowInfo(Messages::NothingToCorrect);
        return;
    }
    OrderCorners(m_pickedPoints);
    RectifyQuad(m_sourcePath, Quad{m_pickedPoints});
}

void Corrector::ZoomView(std::string_view ZoomPercent) {
    m_view.ClearView(true);
    const cv::Mat source = DecodeFile(m_sourcePath);
    const double scale = TextToFloat(ZoomPercent) / 100;
    if (source.empty())
        return;
    const std::int32_t height = Round(source.rows * scale);
    const std::int32_t width = Round(source.cols * scale);
    m_view.ShowImage(source, width, height);
}

void Corrector::SaveCurrent(const std::string& Path) {
    if (m_currentImage.empty()) {
        m_view.ShowInfo(Messages::NothingToSave);
        return;
    }
    SaveFileAtomic(Path, m_currentImage);
}

void Corrector::RectifyQuad(const std::string& Path, const Quad& quad) {
    const TPoint bottomRight = quad.BottomRight();
    if (bottomRight.x < 1 || bottomRight.y < 1) {
        m_view.ShowInfo(Messages::CornerInvalid);
        return;
    }
    cv::Mat working = DecodeFile(Path);
    if (working.empty()) {
        m_view.ShowInfo(Messages::SourceUnreadable);
        return;
    }

    std::array<cv::Point2f, 4> from;
    for (std::size_t k = 0; k < 4; ++k) {
        from[k] = {static_cast<float>(quad.corners[k].x), static_cast<float>(quad.corners[k].y)};
    }
    working = Straighten(working, from, {bottomRight.x, bottomRight.y}, working.size());

    // A bottom-right corner beyond the picture keeps what the picture has.
    const cv::Mat kept = working(cv::Rect(0, 0, std::min(bottomRight.x, working.cols),
                                          std::min(bottomRight.y, working.rows)));
    KeepResult(kept);
}

void Corrector::RectifyOnto(const std::string& Path, const QuadF& quad, SizeMode mode) {
    if (!IsProperQuad(quad)) {
        m_view.ShowInfo(Messages::QuadInvalid);
        return;
    }
    if (mode.kind == SizeMode::Kind::Corner) {
        Quad rounded;
        QuadF back;
        for (std::size_t k = 0; k < 4; ++k) {
            rounded.corners[k] = {Round(quad.corners[k].x), Round(quad.corners[k].y)};
            back.corners[k] = {double(rounded.corners[k].x), double(rounded.corners[k].y)};
        }
        if (!IsProperQuad(back)) {
            m_view.ShowInfo(Messages::QuadInvalid);
            return;
        }
        RectifyQuad(Path, rounded);
        return;
    }

    const cv::Mat source = DecodeFile(Path);
    if (source.empty()) {
        m_view.ShowInfo(Messages::SourceUnreadable);
        return;
    }
    const std::optional<cv::Size> size = TargetSize(quad, mode, source.size());
    if (!size) {
        m_view.ShowInfo(Messages::SizeTooLarge);
        return;
    }

    std::array<cv::Point2f, 4> from;
    for (std::size_t k = 0; k < 4; ++k) {
        from[k] = {static_cast<float>(quad.corners[k].x), static_cast<float>(quad.corners[k].y)};
    }
    KeepResult(Straighten(source, from, *size, *size));
}

void Corrector::KeepResult(const cv::Mat& picture) {
    const std::string workFile = (m_workFolder / "1.png").string();
    cv::Mat result;
    try {
        if (cv::imwrite(workFile, picture))
            result = cv::imread(workFile, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        result.release();
    }
    if (result.empty()) {
        m_view.ShowInfo(Messages::WorkFileFailed);
        return;
    }

    m_view.ClearView(true);
    m_currentImage = std::move(result);
    m_view.ShowImage(m_currentImage, m_currentImage.cols, m_currentImage.rows);
}
