// Turning the source and the result, loading a picture decoded ahead, and
// putting back earlier picks and pictures.
#include "tests/core/CorrectorFixture.h"

#include "core/Outcome.h"
#include "tests/support/ImageCompare.h"

#include <array>

#include <opencv2/core.hpp>

namespace {

// Every pixel differs from the others, so that a point names one pixel.
cv::Mat Distinct(int width, int height) {
    // Channels hold x, y and 7x + 3y cut to uchar, so the first two channels keep pixels distinct
    // only while width and height stay below 256; 60x40, 30x20 and 40x30 all fit.
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at<cv::Vec3b>(y, x) = {uchar(x), uchar(y), uchar(7 * x + 3 * y)};
    return picture;
}

} // namespace

using Turns = CorrectorFixture;

// The picks are set once, before any turn, and each case turns back by its own count at the end,
// so every case starts from the upright source and the same four picks.
TEST_F(Turns, TheSourceAndItsCornersTurnAsTheImageLibraryTurnsPictures) {
    const cv::Mat source = Distinct(60, 40);
    ASSERT_EQ(corrector.LoadSource(Write(source)), Outcome::Done);
    const std::array<TPoint, 4> picks{TPoint{3, 2}, TPoint{55, 4}, TPoint{50, 37}, TPoint{1, 30}};
    for (const TPoint& p : picks)
        corrector.PickPoint(p.x, p.y, "100");
    // Each count of turns is paired with the cv::rotate flag whose picture it must match; -1 and 3
    // expect the same quarter turn counterclockwise.
    const struct {
        int turns;
        int flag; // the image library's own turn
    } cases[] = {{1, cv::ROTATE_90_CLOCKWISE},
                 {2, cv::ROTATE_180},
                 {-1, cv::ROTATE_90_COUNTERCLOCKWISE},
                 {3, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turns);
        corrector.TurnSource(c.turns);
        cv::Mat expected;
        cv::rotate(source, expected, c.flag);
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), expected));
        EXPECT_TRUE(SameImage(corrector.Source(), expected));
        // Each corner still names the pixel it named.
        for (std::size_t k = 0; k < 4; ++k) {
            const TPoint p = corrector.PickedPoints()[k];
            EXPECT_EQ(expected.at<cv::Vec3b>(p.y, p.x),
                      source.at<cv::Vec3b>(picks[k].y, picks[k].x))
                << k;
        }
        // Four picks leave the index at 3, and a turn is expected to keep it there.
        EXPECT_EQ(corrector.PickIndex(), 3);
        // Turning back by the negated count must give back exactly the original picks and zero
        // turns.
        corrector.TurnSource(-c.turns);
        EXPECT_EQ(corrector.PickedPoints(), picks);
        EXPECT_EQ(corrector.SourceTurns(), 0);
    }
    {
        SCOPED_TRACE("a correction straightens the turned source; the result turns alone");
        // The source stays turned once while the correction runs, and the later checks expect
        // TurnResult to leave that count alone.
        corrector.TurnSource(1);
        ASSERT_EQ(corrector.ManualCorrect({SizeMode::Kind::Edges}), Outcome::Done);
        ASSERT_TRUE(corrector.HoldsResult());
        const cv::Mat result = corrector.CurrentImage().clone();
        corrector.TurnResult(2);
        cv::Mat expected;
        cv::rotate(result, expected, cv::ROTATE_180);
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), expected));
        EXPECT_EQ(corrector.SourceTurns(), 1);
        // Reloading the same path is expected to drop the result and the turn and show the upright
        // source again.
        corrector.LoadSource(corrector.SourcePath());
        EXPECT_EQ(corrector.SourceTurns(), 0) << "a load starts upright";
        EXPECT_FALSE(corrector.HoldsResult());
        EXPECT_TRUE(SameImage(corrector.CurrentImage(), source));
    }
}

TEST_F(Turns, APictureDecodedAheadLoadsAsLoadSourceWouldWithoutAnotherDecode) {
    const std::string path = Write(Distinct(30, 20));
    Corrector::DecodedSource ahead = Corrector::DecodeAhead(path, {});
    ASSERT_FALSE(ahead.picture.empty());
    const uchar* pixels = ahead.picture.data;
    EXPECT_EQ(corrector.LoadDecoded(std::move(ahead)), Outcome::Done);
    // An equal data pointer shows the decoded buffer itself became the current image rather than
    // being decoded again.
    EXPECT_EQ(corrector.CurrentImage().data, pixels);
    EXPECT_EQ(corrector.SourcePath(), path);
    EXPECT_EQ(corrector.PickIndex(), -1);

    // A second corrector in its own folder, with its own recording view, loads the same file by
    // path, so its recorded calls can be compared one by one with those of the moved-in load.
    TempDir other;
    RecordingView direct;
    Corrector loaded(direct, other.Path());
    loaded.LoadSource(path);
    EXPECT_TRUE(SameImage(corrector.CurrentImage(), loaded.CurrentImage()));
    ASSERT_EQ(view.calls.size(), direct.calls.size());
    for (std::size_t k = 0; k < view.calls.size(); ++k) {
        EXPECT_EQ(view.calls[k].kind, direct.calls[k].kind) << k;
        EXPECT_EQ(view.calls[k].pen, direct.calls[k].pen) << k;
        EXPECT_EQ(view.calls[k].a, direct.calls[k].a) << k;
        EXPECT_EQ(view.calls[k].b, direct.calls[k].b) << k;
    }

    const Corrector::DecodedSource none = Corrector::DecodeAhead(dir.File("missing.png"), {});
    EXPECT_TRUE(none.picture.empty());
    // A missing file decodes to an empty picture, and loading that is expected to report
    // NotAPicture.
    EXPECT_EQ(corrector.LoadDecoded(none), Outcome::NotAPicture);
}

TEST_F(Turns, PicksAndPicturesPutBackAreWhatTheCommandsThenSee) {
    const cv::Mat source = Distinct(40, 30);
    corrector.LoadSource(Write(source));
    const std::array<TPoint, 4> corners{TPoint{2, 2}, TPoint{37, 3}, TPoint{36, 27}, TPoint{3, 28}};
    // Index 3 marks all four corners as picked, so ManualCorrect can then run on them without
    // further picks.
    corrector.RestorePicks(corners, 3);
    EXPECT_EQ(corrector.PickedPoints(), corners);
    EXPECT_EQ(corrector.PickIndex(), 3);
    ASSERT_EQ(corrector.ManualCorrect(), Outcome::Done);
    const cv::Mat result = corrector.CurrentImage();
    // Pointers, not pixels, are compared, so the test expects the very buffer handed in to become
    // current, with the flag deciding whether it counts as a result.
    corrector.RestoreCurrent(source, false);
    EXPECT_FALSE(corrector.HoldsResult());
    EXPECT_EQ(corrector.CurrentImage().data, source.data);
    corrector.RestoreCurrent(result, true);
    EXPECT_TRUE(corrector.HoldsResult());
    EXPECT_EQ(corrector.CurrentImage().data, result.data);
}
