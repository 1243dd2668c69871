/*
 * Checks how a Corrector decodes its source: EXIF orientation is read and applied the way the
 * image library's own colour decode applies it, a decoded picture is kept while the file's size
 * and modification time stay the same, and paths that are no regular file are refused.
 * JpegWithOrientation builds a test JPEG that carries only an orientation tag. Quadrants draws a
 * picture whose corners all differ, so any turn or mirror shows. The fixture tests share the
 * CorrectorFixture's corrector, RecordingView and work folder. The last two tests tie each Outcome
 * to its own message and check that every refusing command shows exactly that message once.
 */
#include "core/Corrector.h"
#include "core/ImageFile.h"
#include "core/Messages.h"
#include "core/Outcome.h"
#include "tests/core/CorrectorFixture.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// A JPEG of `picture` with an EXIF block that holds only the orientation,
// put after the JFIF header where cameras put theirs.
std::vector<uchar> JpegWithOrientation(const cv::Mat& picture, int orientation) {
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    // A JPEG begins with the two-byte start marker and the two-byte APP0 marker, so bytes 4 and 5
    // hold APP0's big-endian length, which counts those two bytes but not the marker; the segment
    // therefore ends at 4 plus that length, for example at offset 20 for a length of 16. This
    // holds only while the encoder writes its JFIF APP0 first.
    const std::size_t app0End = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::vector<uchar> exif = {
        0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, // APP1, its length, "Exif"
        'M',  'M',  0, 0x2A, 0,   0,   0,   8,         // big-endian TIFF, IFD at 8
        0,    1,                                       // one entry:
        0x01, 0x12, 0, 3,    0,   0,   0,   1,   0, uchar(orientation),
        0,    0,           // Orientation, SHORT, 1
        0,    0,    0, 0}; // no further IFD
    // The EXIF segment goes in whole right after APP0, so the start marker and JFIF header stay
    // first and the rest of the stream is untouched.
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(app0End), exif.begin(), exif.end());
    return jpeg;
}

void WriteBytes(const std::string& path, const std::vector<uchar>& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the caller reads them; a failed write is not reported here.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Three coloured quadrants on a light background make each of the eight orientations give a
// different picture, and the 40 by 30 size shows whether width and height were swapped.
cv::Mat Quadrants() {
    cv::Mat picture(30, 40, CV_8UC3, cv::Scalar(250, 250, 250));
    picture(cv::Rect(0, 0, 20, 15)).setTo(cv::Scalar(0, 0, 200));
    picture(cv::Rect(20, 0, 20, 15)).setTo(cv::Scalar(0, 200, 0));
    picture(cv::Rect(0, 15, 20, 15)).setTo(cv::Scalar(200, 0, 0));
    return picture;
}

TEST(Orientation, UprightAgreesWithTheImageLibrarysOwnTurnForEveryOrientation) {
    const TempDir dir;
    // Each pass rewrites the same file with the next orientation tag.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir.File("turned.jpg");
        WriteBytes(path, JpegWithOrientation(Quadrants(), orientation));
        EXPECT_EQ(ExifOrientation(path), orientation);

        // The library applies the orientation when it decodes to colour.
        const cv::Mat shown = cv::imread(path, cv::IMREAD_COLOR);
        // DecodeFile must return the stored, unturned pixels, so only Upright's turn can make them
        // match what imread shows.
        const cv::Mat upright = Upright(DecodeFile(path), orientation);
        EXPECT_TRUE(SameImage(upright, shown));
        // Orientations 5 to 8 swap the axes, so the 40 by 30 picture comes out 30 by 40.
        EXPECT_EQ(upright.size(), orientation >= 5 ? cv::Size(30, 40) : cv::Size(40, 30));
    }
}

TEST(Orientation, FilesWithoutOneStandAsStored) {
    const TempDir dir;
    const std::string png = dir.File("plain.png");
    cv::imwrite(png, Quadrants());
    const std::string text = dir.File("note.jpg");
    WriteBytes(text, {'n', 'o'});
    // A PNG with no EXIF, a two-byte file with a JPEG name and a path that does not exist all read
    // as orientation 1.
    for (const std::string& path : {png, text, dir.File("missing.jpg")})
        EXPECT_EQ(ExifOrientation(path), 1) << path;
    // An orientation outside 1 to 8 leaves the picture as it is.
    EXPECT_TRUE(SameImage(Upright(Quadrants(), 9), Quadrants()));
}

class DecodedSource : public CorrectorFixture {};

TEST_F(DecodedSource, TurnsSourcesUprightOnlyWhenAsked) {
    const std::string path = dir.File("turned.jpg");
    WriteBytes(path, JpegWithOrientation(Quadrants(), 6));
    // Orientation 6 swaps the axes, so only the Corrector made with upright set shows 30 by 40;
    // the fixture's own corrector keeps the stored 40 by 30.
    Corrector upright(view, work.Path(), {.upright = true});
    ASSERT_EQ(upright.LoadSource(path), Outcome::Done);
    EXPECT_EQ(upright.CurrentImage().size(), cv::Size(30, 40));
    ASSERT_EQ(corrector.LoadSource(path), Outcome::Done);
    EXPECT_EQ(corrector.CurrentImage().size(), cv::Size(40, 30));
}

TEST_F(DecodedSource, IsReusedWhileTheFileIsUnchangedAndDecodedAnewOnceItChanges) {
    cv::Mat first(40, 50, CV_8UC3);
    cv::randu(first, 0, 256);
    const std::string bmp = Write(first, "source.bmp");
    ASSERT_EQ(corrector.LoadSource(bmp), Outcome::Done);
    struct stat before {};
    // The times read here are put back after the rewrite, so only the pixels differ.
    ASSERT_EQ(stat(bmp.c_str(), &before), 0);

    // Other pixels written in place (a BMP of the same size has as many
    // bytes) with the modification time put back: the file counts as
    // unchanged, so the picture decoded first stays.
    cv::Mat second(40, 50, CV_8UC3);
    cv::randu(second, 0, 256);
    std::vector<uchar> bytes;
    cv::imencode(".bmp", second, bytes);
    WriteBytes(bmp, bytes);
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, bmp.c_str(), times, 0), 0);

    // Taking the whole 50 by 40 picture as the quad gives back the source pixels, so the result
    // shows which of the two decodes was used.
    const Quad whole{{TPoint{0, 0}, TPoint{50, 0}, TPoint{50, 40}, TPoint{0, 40}}};
    ASSERT_EQ(corrector.RectifyQuad(bmp, whole), Outcome::Done);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), first));

    // A new modification time makes it a changed file.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, bmp.c_str(), later, 0), 0);
    ASSERT_EQ(corrector.RectifyQuad(bmp, whole), Outcome::Done);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), second));

    // And the reused picture gives what a fresh Corrector gives.
    Corrector fresh(view, work.Path());
    ASSERT_EQ(fresh.RectifyQuad(bmp, whole), Outcome::Done);
    EXPECT_TRUE(SameImage(fresh.CurrentImage(), corrector.CurrentImage()));
}

TEST_F(DecodedSource, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    const std::string fifo = dir.File("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO for reading would wait for a writer for ever.
    EXPECT_EQ(corrector.LoadSource(fifo), Outcome::NotAPicture);
    // A directory gets the same outcome as the FIFO.
    EXPECT_EQ(corrector.LoadSource(dir.Path().string()), Outcome::NotAPicture);
}

TEST(Outcomes, EachRefusalHasItsOwnMessage) {
    std::set<std::string> seen;
    for (Outcome outcome :
         {Outcome::NothingToCorrect, Outcome::NothingToSave, Outcome::NotAPicture,
          Outcome::SourceUnreadable, Outcome::CornerInvalid, Outcome::QuadInvalid,
          Outcome::SizeTooLarge, Outcome::WorkFileFailed, Outcome::NoBorder, Outcome::NoSheet}) {
        EXPECT_FALSE(MessageOf(outcome).empty());
        // A message seen before makes insert return false, so two outcomes that share a text fail
        // here.
        EXPECT_TRUE(seen.insert(MessageOf(outcome)).second) << MessageOf(outcome);
    }
    // Done is the one outcome with an empty message.
    EXPECT_EQ(MessageOf(Outcome::Done), "");
    EXPECT_EQ(MessageOf(Outcome::NoBorder), Messages::NoBorder);
}

TEST_F(DecodedSource, CommandsReturnTheOutcomeWhoseMessageTheyShow) {
    const std::string path = Write(cv::Mat(20, 30, CV_8UC3, cv::Scalar::all(90)));
    // Quad{} puts every corner at the origin, giving CornerInvalid, while QuadF{} gives
    // QuadInvalid; ManualCorrect and SaveCurrent run before anything is loaded.
    const struct {
        const char* what;
        std::function<Outcome()> command;
        Outcome expected;
    } cases[] = {
        {"manual, nothing loaded", [&] { return corrector.ManualCorrect(); },
         Outcome::NothingToCorrect},
        {"save, nothing loaded", [&] { return corrector.SaveCurrent(dir.File("o.png")); },
         Outcome::NothingToSave},
        {"corner at the origin", [&] { return corrector.RectifyQuad(path, Quad{}); },
         Outcome::CornerInvalid},
        {"no source",
         [&] {
             return corrector.RectifyQuad(dir.File("none.png"), Quad{{TPoint{0, 0}, TPoint{9, 0},
                                                                      TPoint{9, 9}, TPoint{0, 9}}});
         },
         Outcome::SourceUnreadable},
        {"flat quad", [&] { return corrector.RectifyOnto(path, QuadF{}, SizeMode{}); },
         Outcome::QuadInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first keeps only this command's calls in the count.
        view.calls.clear();
        EXPECT_EQ(c.command(), c.expected);
        // A single call means the message is shown once and nothing else reaches the view.
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0].text, MessageOf(c.expected));
    }
}

} // namespace
