/*
 * Holds one source picture, the four points picked on it and the current picture, which is either
 * the source or a correction's result, and turns pick and outline commands into a perspective
 * warp. Every command reads the source through Decode. Decode keeps the last decode in m_decoded,
 * keyed by path, device, inode, size and modification time, and brings it to m_quarterTurns only
 * when asked. Corrections check the corners, warp with Straighten and hand the warp to KeepResult,
 * which may send it through the work file before it becomes m_currentImage and is shown. Refusals
 * pass through Tell, so the view shows the message and the caller gets the same Outcome.
 */
#include "core/Corrector.h"

#include "core/Errors.h"
#include "core/FloatText.h"
#include "core/ImageFile.h"
#include "core/Messages.h"
#include "core/OrderCorners.h"
#include "core/ProperQuad.h"
#include "core/Rounding.h"
#include "core/WorkPng.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// The quad's corners go to the rectangle's corners in the order top-left, top-right, bottom-right,
// bottom-left, so they must already be in that order. `size` may be smaller than `corner`: with
// corner 800x600 and size 500x600, only columns 0 to 499 of the straightened rectangle are made.
cv::Mat Straighten(const cv::Mat& source, const QuadF& quad, cv::Size corner, cv::Size size) {
    std::array<cv::Point2f, 4> from;
    for (std::size_t k = 0; k < 4; ++k)
        from[k] = {static_cast<float>(quad.corners[k].x), static_cast<float>(quad.corners[k].y)};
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

Corrector::Corrector(ImageView& view, std::filesystem::path workFolder, Options options)
    : m_view(view), m_workFolder(std::move(workFolder)), m_options(options) {
}

namespace {

// The file's identity as a decode records it; false when it cannot be read.
bool Stamp(const std::string& path, Corrector::DecodedSource& source) {
    struct stat file {};
    // An empty path or one that stat cannot reach counts as unreadable; the caller then keeps an
    // empty picture.
    if (path.empty() || stat(path.c_str(), &file) != 0)
        return false;
    source.path = path;
    source.device = file.st_dev;
    source.inode = file.st_ino;
    source.size = file.st_size;
    source.modified = file.st_mtim;
    return true;
}

bool SameFile(const Corrector::DecodedSource& a, const Corrector::DecodedSource& b) {
    // Every field must match, nanoseconds included. A file rewritten in place gets a new size or
    // modification time, and a file replaced under the same name gets a new inode, so either one
    // is decoded again.
    return a.path == b.path && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

int QuarterTurns(int turns) {
    // Brings any count, negative ones too, into 0 to 3: -1 gives ((-1 % 4) + 4) % 4 = 3, three
    // clockwise quarters.
    return ((turns % 4) + 4) % 4;
}

// The picture turned by quarter turns clockwise, into new pixels.
cv::Mat Turned(const cv::Mat& picture, int turns) {
    // Indexed by q - 1: one quarter is clockwise, two is a half turn, and three is the same as one
    // anticlockwise.
    static constexpr cv::RotateFlags flags[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                                cv::ROTATE_90_COUNTERCLOCKWISE};
    const int q = QuarterTurns(turns);
    // With no turn to make, the same Mat comes back, sharing its pixels with the argument.
    if (q == 0 || picture.empty())
        return picture;
    cv::Mat turned;
    cv::rotate(picture, turned, flags[q - 1]);
    return turned;
}

// Where pixel p of a picture of the given size lands when the picture turns
// by quarter turns clockwise.
TPoint TurnedPoint(TPoint p, cv::Size size, int turns) {
    for (int k = 0; k < QuarterTurns(turns); ++k) {
        // Each clockwise quarter sends (x, y) to (H - 1 - y, x) and swaps width and height for the
        // next step. In a 4 x 3 picture, (0, 0) goes to (2, 0).
        p = {size.height - 1 - p.y, p.x};
        size = {size.height, size.width};
    }
    return p;
}

} // namespace

Corrector::DecodedSource Corrector::DecodeAhead(const std::string& Path, Options options,
                                                std::size_t frame) {
    DecodedSource source;
    source.path = Path;
    source.frame = frame;
    if (!Stamp(Path, source))
        return source;
    // The picture stays at turns 0, and only its upright turn is applied here.
    source.picture = DecodeFrame(Path, frame);
    if (options.upright && !source.picture.empty())
        source.picture = Upright(source.picture, ExifOrientation(Path));
    return source;
}

cv::Mat Corrector::Decode(const std::string& path) {
    DecodedSource now;
    if (!Stamp(path, now)) {
        // An unreachable path drops the cache, so a later decode of any file starts fresh.
        m_decoded.reset();
        return {};
    }
    if (!m_decoded || !SameFile(*m_decoded, now)) {
        // A file that changed is decoded anew at the frame it was loaded at.
        const std::size_t frame = m_decoded && m_decoded->path == path ? m_decoded->frame : 0;
        m_decoded = DecodeAhead(path, m_options, frame);
    }
    if (m_decoded->turns != m_quarterTurns) {
        // The cached picture is turned by the difference only. With 1 quarter cached and 3 wanted,
        // it turns by 2, a half turn, instead of being decoded again.
        m_decoded->picture = Turned(m_decoded->picture, m_quarterTurns - m_decoded->turns);
        m_decoded->turns = m_quarterTurns;
    }
    return m_decoded->picture;
}

Outcome Corrector::Tell(Outcome outcome) {
    if (outcome != Outcome::Done)
        m_view.ShowInfo(MessageOf(outcome));
    return outcome;
}

Outcome Corrector::LoadSource(const std::string& Path) {
    m_view.ClearView(false);
    m_sourcePath = Path;
    // The turns are reset before the decode, so the picture comes back unturned. The picked slots
    // keep their old values, and PickIndex -1 makes the next click fill slot 0.
    m_quarterTurns = 0;
    m_holdsResult = false;
    m_currentImage = Decode(m_sourcePath);
    m_pickIndex = -1;
    if (m_currentImage.empty())
        return Outcome::NotAPicture;
    m_view.ShowImage(m_currentImage, m_currentImage.cols, m_currentImage.rows);
    return Outcome::Done;
}

Outcome Corrector::LoadDecoded(DecodedSource source) {
    const std::string path = source.path;
    // Only a decode with a picture and no turn becomes the cache. LoadSource then reuses it while
    // SameFile still holds; otherwise it decodes again, and for the same path it keeps the frame
    // of the given source.
    if (!source.picture.empty() && source.turns == 0)
        m_decoded = std::move(source);
    return LoadSource(path);
}

void Corrector::TurnSource(int quarterTurns) {
    if (QuarterTurns(quarterTurns) == 0)
        return;
    // The picture is decoded before m_quarterTurns changes, for two reasons: its unturned size is
    // what TurnedPoint needs, and a source that does not decode makes the call do nothing.
    const cv::Mat before = Decode(m_sourcePath);
    if (before.empty())
        return;
    m_quarterTurns = QuarterTurns(m_quarterTurns + quarterTurns);
    // This second decode only turns the cached picture by the added quarters.
    const cv::Mat turned = Decode(m_sourcePath);
    for (TPoint& p : m_pickedPoints)
        p = TurnedPoint(p, before.size(), quarterTurns);
    // While a result is shown, it stays as it is; TurnResult turns it instead.
    if (!m_holdsResult)
        m_currentImage = turned;
}

cv::Mat Corrector::Source() {
    return Decode(m_sourcePath);
}

void Corrector::TurnResult(int quarterTurns) {
    if (m_holdsResult)
        m_currentImage = Turned(m_currentImage, quarterTurns);
}

void Corrector::RestorePicks(const std::array<TPoint, 4>& points, std::int32_t pickIndex) {
    m_pickedPoints = points;
    m_pickIndex = pickIndex;
}

void Corrector::RestoreCurrent(cv::Mat image, bool isResult) {
    m_currentImage = std::move(image);
    m_holdsResult = isResult;
}

namespace {

// Differences of 32-bit coordinates take 33 bits, their products 66.
__extension__ typedef __int128 Wide;

// Whether some three of the corners lie on one line (two equal corners
// included): no perspective transform maps them onto a rectangle.
bool Degenerate(const Quad& quad) {
    const auto& c = quad.corners;
    // Each pass drops one corner and takes the cross product of the two edges from the first
    // remaining corner. Corners (0,0), (2,2), (4,4), (0,5) without the last give 2*4 - 2*4 = 0, so
    // they are degenerate.
    for (std::size_t skip = 0; skip < 4; ++skip) {
        std::array<TPoint, 3> three;
        for (std::size_t k = 0, n = 0; k < 4; ++k)
            if (k != skip)
                three[n++] = c[k];
        const auto along = [&](std::size_t to, bool y) {
            return Wide(y ? std::int64_t{three[to].y} - three[0].y
                          : std::int64_t{three[to].x} - three[0].x);
        };
        const Wide cross = along(1, false) * along(2, true) - along(1, true) * along(2, false);
        if (cross == 0)
            return true;
    }
    return false;
}

Quad Rounded(const QuadF& quad) {
    Quad rounded;
    for (std::size_t k = 0; k < 4; ++k)
        rounded.corners[k] = {Round(quad.corners[k].x), Round(quad.corners[k].y)};
    return rounded;
}

bool BeyondWarp(cv::Size size) {
    // Either side alone is enough to refuse; 32767 by 1 is refused.
    return size.width > MaxWarpSide || size.height > MaxWarpSide;
}

TPoint ToSource(std::int32_t X, std::int32_t Y, std::string_view ZoomPercent) {
    const double zoom = TextToFloat(ZoomPercent);
    // The zero check comes before the division, so zoom "0" throws instead of giving an infinite
    // scale.
    if (zoom == 0)
        throw ZeroDivideError();
    const double displayToSource = 100 / zoom;
    // At zoom "50", a click at (120, 45) becomes (240, 90) in source pixels.
    return {Round(X * displayToSource), Round(Y * displayToSource)};
}

} // namespace

void Corrector::PickPoint(std::int32_t X, std::int32_t Y, std::string_view ZoomPercent) {
    // Clicks go on counting after the fourth; only a load resets the count.
    // Saturating keeps the counter defined however long the user clicks.
    if (m_pickIndex < std::numeric_limits<std::int32_t>::max())
        ++m_pickIndex;
    if (m_pickIndex > 3)
        return;

    // If ToSource throws, PickIndex has already moved on, and the slot and the mark stay
    // unchanged.
    m_pickedPoints[static_cast<std::size_t>(m_pickIndex)] = ToSource(X, Y, ZoomPercent);
    m_view.MarkPick(X, Y);
}

void Corrector::MovePoint(std::size_t index, std::int32_t X, std::int32_t Y,
                          std::string_view ZoomPercent) {
    // at() throws std::out_of_range for an index above 3. Nothing is drawn, and PickIndex stays as
    // it is.
    m_pickedPoints.at(index) = ToSource(X, Y, ZoomPercent);
}

Outcome Corrector::FindOutline(const OutlineFinder& finder, Outcome none, QuadF& outline) {
    const cv::Mat source = Decode(m_sourcePath);
    if (source.empty())
        return Tell(Outcome::SourceUnreadable);
    std::optional<QuadF> found;
    try {
        // The finder sees the turned source, so its outline is in the pixels of the picture as
        // turned. Exceptions other than UndecodableSourceError pass through to the caller.
        found = finder(source, m_workFolder);
    } catch (const UndecodableSourceError&) {
        return Tell(Outcome::SourceUnreadable);
    }
    if (!found)
        return Tell(none);
    outline = *found;
    return Outcome::Done;
}

Outcome Corrector::PickOutline(const OutlineFinder& finder, Outcome none) {
    if (m_currentImage.empty())
        return Tell(Outcome::NothingToCorrect);
    QuadF outline;
    if (const Outcome found = FindOutline(finder, none, outline); found != Outcome::Done)
        return found;

    // Rounding comes before ordering, so the slots hold whole pixels in Quad order. PickIndex 3
    // makes any further click a fifth one, which is counted but ignored.
    std::array<TPoint, 4> corners = Rounded(outline).corners;
    OrderCorners(corners);
    m_pickedPoints = corners;
    m_pickIndex = 3;
    return Outcome::Done;
}

Outcome Corrector::ManualCorrect(SizeMode mode) {
    if (m_currentImage.empty())
        return Tell(Outcome::NothingToCorrect);
    // The ordering is done in place, so the picked slots stay reordered after the call, even when
    // the correction then declines.
    OrderCorners(m_pickedPoints);
    const Quad picked{m_pickedPoints};
    if (mode.kind == SizeMode::Kind::Corner)
        return RectifyQuad(m_sourcePath, picked);
    return RectifyOnto(m_sourcePath, ToQuadF(picked), mode);
}

Outcome Corrector::CorrectOutline(const OutlineFinder& finder, Outcome none, SizeMode mode) {
    if (m_sourcePath.empty())
        return Tell(Outcome::NothingToCorrect);
    QuadF outline;
    if (const Outcome found = FindOutline(finder, none, outline); found != Outcome::Done)
        return found;
    if (mode.kind != SizeMode::Kind::Corner)
        return RectifyOnto(m_sourcePath, outline, mode);
    // This corner path goes straight to RectifyQuad with the rounded outline, without the
    // IsProperQuad check that RectifyOnto makes.
    return RectifyQuad(m_sourcePath, Rounded(outline));
}

void Corrector::ZoomView(std::string_view ZoomPercent) {
    m_view.ClearView(true);
    const cv::Mat source = Decode(m_sourcePath);
    // The scale is read before the empty check, so a zoom text that is no number throws even with
    // no source, after the view is already cleared. A 640x480 source at "150" is shown at 960x720.
    const double scale = TextToFloat(ZoomPercent) / 100;
    if (source.empty())
        return;
    const std::int32_t height = Round(source.rows * scale);
    const std::int32_t width = Round(source.cols * scale);
    m_view.ShowImage(source, width, height);
}

Outcome Corrector::SaveCurrent(const std::string& Path) {
    if (m_currentImage.empty())
        return Tell(Outcome::NothingToSave);
    SaveFileAtomic(Path, m_currentImage);
    return Outcome::Done;
}

Outcome Corrector::RectifyQuad(const std::string& Path, const Quad& quad) {
    const TPoint bottomRight = quad.BottomRight();
    if (bottomRight.x < 1 || bottomRight.y < 1)
        return Tell(Outcome::CornerInvalid);
    if (Degenerate(quad))
        return Tell(Outcome::CornersDegenerate);
    const cv::Mat source = Decode(Path);
    if (source.empty())
        return Tell(Outcome::SourceUnreadable);

    // The warp fills the picture's size and the top-left BR.x by BR.y pixels
    // are kept; as each pixel is warped on its own, only those are made. A
    // bottom-right corner beyond the picture keeps what the picture has.
    const cv::Size kept(std::min(bottomRight.x, source.cols), std::min(bottomRight.y, source.rows));
    if (BeyondWarp(source.size()) || BeyondWarp(kept))
        return Tell(Outcome::TooWide);
    return KeepResult(Straighten(source, ToQuadF(quad), {bottomRight.x, bottomRight.y}, kept));
}

Outcome Corrector::RectifyOnto(const std::string& Path, const QuadF& quad, SizeMode mode) {
    if (!IsProperQuad(quad))
        return Tell(Outcome::QuadInvalid);
    if (mode.kind == SizeMode::Kind::Corner) {
        const Quad rounded = Rounded(quad);
        // Rounding can bring corners together, so a quad that was proper is checked again after
        // rounding.
        if (!IsProperQuad(ToQuadF(rounded)))
            return Tell(Outcome::QuadInvalid);
        return RectifyQuad(Path, rounded);
    }

    const cv::Mat source = Decode(Path);
    if (source.empty())
        return Tell(Outcome::SourceUnreadable);
    const std::optional<cv::Size> size = TargetSize(quad, mode, source.size());
    if (!size)
        return Tell(Outcome::SizeTooLarge);
    if (BeyondWarp(source.size()) || BeyondWarp(*size))
        return Tell(Outcome::TooWide);
    // The corner and the size are the same here, so all W by H pixels are kept, whether they fall
    // inside the picture or outside it.
    return KeepResult(Straighten(source, quad, *size, *size));
}

Outcome Corrector::KeepResult(cv::Mat picture) {
    cv::Mat result;
    // The work file has one fixed name in the work folder, so each result overwrites the last one.
    // It is read back unchanged, and a read that throws leaves the result empty.
    if (!m_options.workFileRoundTrip || !WorkPngHolds(picture)) {
        // Samples that PNG cannot hold (floating point, say) would come back
        // from the work file as another picture, so they are kept as made.
        result = std::move(picture);
    } else if (const std::string workFile = (m_workFolder / "1.png").string();
               WriteWorkPng(workFile, picture)) {
        try {
            result = cv::imread(workFile, cv::IMREAD_UNCHANGED);
        } catch (const cv::Exception&) {
            result.release();
        }
    }
    if (result.empty())
        return Tell(Outcome::WorkFileFailed);

    // The view and the state change only after a result exists, so a failed round trip leaves
    // CurrentImage and the view as they were.
    m_view.ClearView(true);
    m_currentImage = std::move(result);
    m_holdsResult = true;
    m_view.ShowImage(m_currentImage, m_currentImage.cols, m_currentImage.rows);
    return Outcome::Done;
}
