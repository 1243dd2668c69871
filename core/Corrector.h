#pragma once

#include "core/ImageView.h"
#include "core/Outcome.h"
#include "core/SizeMode.h"
#include "core/Types.h"
#include "core/WorkFolder.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include <opencv2/core/mat.hpp>

// The one picture that the user works on, and the commands on it. Each window
// and each command-line run owns one Corrector. The commands draw only through
// the ImageView, read and write files only through the image library, and
// report refusals through ImageView::ShowInfo with the MessageOf their
// Outcome, which they also return. An exception that a command
// throws ends it where it stands; what it changed before stays changed.
//
// Two coordinate spaces meet here: display pixels of the image area (what
// PickPoint receives and MarkPick draws at) and source-picture pixels (what
// PickedPoints and every Quad hold). The zoom box's percentage converts
// between them.
// How a Corrector treats its pictures beyond what the window asks of it.
struct CorrectorOptions {
    // Results go through the work file "1.png" into CurrentImage, as the
    // window's do. Off, a result is kept as it comes from the warp.
    bool workFileRoundTrip = true;
    // Sources are turned upright as their EXIF orientation says.
    bool upright = false;
};

// The warp takes pictures and results up to this many pixels a side.
inline constexpr int MaxWarpSide = 32766;

// Warps `source` so that the quad's four corners go to the corners of the
// rectangle from the origin to `corner`, into a picture of `size`: bilinear,
// black outside. The plain straightening that every correction makes.
cv::Mat Straighten(const cv::Mat& source, const QuadF& quad, cv::Size corner, cv::Size size);

class Corrector {
  public:
    using Options = CorrectorOptions;

    // Looks for a subject's outline in a decoded source (its corners in
    // source pixels, Quad order); may use the work folder. Throws
    // UndecodableSourceError for a picture of a kind it cannot search.
    using OutlineFinder = std::function<std::optional<QuadF>(
        const cv::Mat& source, const std::filesystem::path& workFolder)>;

    // Work files go into workFolder, which must exist and stay for the
    // Corrector's life.
    explicit Corrector(ImageView& view, std::filesystem::path workFolder = ProcessWorkFolder(),
                       Options options = {});

    // Clears the view in the pen as it stands, decodes Path unchanged into
    // CurrentImage (no image when it cannot be decoded), resets PickIndex to -1
    // and shows the picture at its own size. Tells the user nothing; gives
    // NotAPicture when there is no image.
    Outcome LoadSource(const std::string& Path);

    // A picture file decoded ahead of loading, with what identified the file
    // when it was read (see Decode); an empty picture when it could not be
    // decoded.
    struct DecodedSource {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        int turns = 0;         // quarter turns clockwise applied after the upright turn
        std::size_t frame = 0; // of a file of several (a multi-page TIFF), from 0
        cv::Mat picture;
    };

    // Decodes the file as LoadSource would (turned upright when the options
    // say so), touching no Corrector: safe on any thread while the Corrector
    // works on another. `frame` chooses a frame of a multi-page file
    // (DecodeFrame); a Corrector that loads it keeps to that frame of the
    // file while it works on it.
    static DecodedSource DecodeAhead(const std::string& Path, Options options,
                                     std::size_t frame = 0);

    // LoadSource with the decoding already done: the picture is taken as the
    // decode of its file while the file stays unchanged, so nothing is decoded
    // again. A source with an empty picture is loaded as LoadSource loads a
    // file that does not decode.
    Outcome LoadDecoded(DecodedSource source);

    // From now on the source is turned by that many quarter turns clockwise
    // (negative: anticlockwise) more, for every decode until the next load;
    // the four picked slots turn with it (a point at (x, y) of a W x H source
    // goes to (H - 1 - y, x) for one turn), and so does CurrentImage while it
    // is the source rather than a correction's result. Draws nothing; nothing
    // happens without a source that decodes.
    void TurnSource(int quarterTurns);

    // Turns a correction's result in CurrentImage by that many quarter turns
    // clockwise; nothing when CurrentImage is no result. Draws nothing.
    void TurnResult(int quarterTurns);

    // Puts back the picked slots and the click count as PickedPoints and
    // PickIndex once gave them, for going back to an earlier state; draws
    // nothing.
    void RestorePicks(const std::array<TPoint, 4>& points, std::int32_t pickIndex);

    // Puts back a CurrentImage that the Corrector once held, with whether it
    // was a correction's result; draws nothing.
    void RestoreCurrent(cv::Mat image, bool isResult);

    // The source as the commands read it: decoded (once while the file stays
    // unchanged), upright and turned; empty when it does not decode.
    cv::Mat Source();

    // CurrentImage holds a correction's result, not the loaded source.
    bool HoldsResult() const { return m_holdsResult; }
    // The quarter turns clockwise given by TurnSource since the load, 0 to 3.
    int SourceTurns() const { return m_quarterTurns; }

    // Counts the click (PickIndex grows first, always). For the first four
    // clicks since the load, stores the display point converted to source
    // pixels, Round(X * 100 / zoom), and marks it at the display point.
    // Throws ConvertError for a zoom text that is no number, ZeroDivideError
    // for zero, InvalidOpError for a coordinate beyond 32 bits.
    void PickPoint(std::int32_t X, std::int32_t Y, std::string_view ZoomPercent);

    // Moves picked slot `index` (0 to 3) to display point (X, Y), converted
    // exactly as PickPoint converts; draws nothing and leaves PickIndex. Throws
    // like PickPoint, and std::out_of_range for an index beyond the slots.
    void MovePoint(std::size_t index, std::int32_t X, std::int32_t Y, std::string_view ZoomPercent);

    // Runs the finder on the source and puts the outline's corners, rounded
    // to whole pixels, into the four slots in corner order with PickIndex 3,
    // as if they had been picked. Tells the user and changes nothing when no
    // picture is loaded, the source cannot be decoded or searched, or the
    // finder finds nothing (then `none`).
    Outcome PickOutline(const OutlineFinder& finder, Outcome none);

    // Puts the four picked slots into Quad order and rectifies the source onto
    // them: for the corner mode onto the rectangle from the origin to the
    // bottom-right corner (RectifyQuad), for the others as RectifyOnto does.
    // Tells the user and changes nothing when no picture is loaded.
    Outcome ManualCorrect(SizeMode mode = {SizeMode::Kind::Corner});

    // Runs the finder on the source and rectifies it onto the outline found:
    // for the corner mode the corners rounded, through RectifyQuad, as the
    // automatic correction does; otherwise through RectifyOnto. Tells the
    // user and changes nothing when no picture is loaded, the source cannot
    // be decoded or searched, or there is no outline (then `none`).
    Outcome CorrectOutline(const OutlineFinder& finder, Outcome none, SizeMode mode);

    // Clears the view with a white pen and draws the source file as it is
    // now on disk, scaled by zoom / 100. CurrentImage is not touched. Throws like
    // PickPoint for a zoom text that is no number.
    void ZoomView(std::string_view ZoomPercent);

    // Writes CurrentImage to Path in the format of its extension, atomically.
    // Tells the user when there is no image; throws SaveError naming the file
    // when the save fails, leaving any existing file intact.
    Outcome SaveCurrent(const std::string& Path);

    // Warps the picture at Path so that the Quad's corners go to (0, 0),
    // (BR.x, 0), BR, (0, BR.y), keeps the top-left BR.x by BR.y pixels (cut to
    // the picture's size), writes them to the work file "1.png", reads it back
    // into CurrentImage and shows it on a view cleared with a white pen.
    // Declines, telling the user and changing nothing, when BR.x or BR.y is
    // below 1, two corners coincide or three lie on one line (no transform
    // exists then), the source cannot be decoded, a side of the source or the
    // result is beyond what the warp takes (MaxWarpSide), or the work file
    // cannot be written or read back.
    Outcome RectifyQuad(const std::string& Path, const Quad& quad);

    // Straightens the picture at Path onto a rectangle at the origin whose
    // size the mode decides. Corner is RectifyQuad on the corners rounded
    // with Round. The other modes map the quad's corners to (0, 0), (W, 0),
    // (W, H), (0, H) with RectifyQuad's warp and keep all W by H pixels (see
    // TargetSize), inside the picture or not; the result takes the same way
    // through the work file into CurrentImage and onto the view. Declines,
    // telling the user and changing nothing, when the quad is not proper
    // (IsProperQuad; for Corner neither before nor after rounding), when the
    // size is beyond the limits of SizeMode, and where RectifyQuad declines.
    Outcome RectifyOnto(const std::string& Path, const QuadF& quad, SizeMode mode);

    const std::string& SourcePath() const { return m_sourcePath; }
    const cv::Mat& CurrentImage() const { return m_currentImage; }
    const std::array<TPoint, 4>& PickedPoints() const { return m_pickedPoints; }
    std::int32_t PickIndex() const { return m_pickIndex; }

  private:
    // The picture at path, decoded anew only when it is not the file decoded
    // last time: another path, or the file changed (device, inode, size or
    // modification time). Empty when it cannot be decoded or is no regular
    // file.
    cv::Mat Decode(const std::string& path);

    // Takes a straightened picture through the work file "1.png" into
    // CurrentImage and shows it on a view cleared with a white pen; tells the
    // user and changes nothing when the file cannot be written or read back.
    // Samples that PNG cannot hold are kept as the warp made them.
    Outcome KeepResult(cv::Mat picture);

    // Runs the finder on the decoded source into outline; tells the user and
    // gives the outcome when the source cannot be decoded or searched, or
    // there is no outline (then `none`).
    Outcome FindOutline(const OutlineFinder& finder, Outcome none, QuadF& outline);

    // Shows the outcome's message unless it is Done, and gives it back.
    Outcome Tell(Outcome outcome);

    ImageView& m_view;
    std::filesystem::path m_workFolder;
    Options m_options;

    std::optional<DecodedSource> m_decoded;

    std::string m_sourcePath;
    cv::Mat m_currentImage;
    std::array<TPoint, 4> m_pickedPoints{};
    std::int32_t m_pickIndex = -1;
    bool m_holdsResult = false;
    int m_quarterTurns = 0;
};
