// The command line says what failed in one language, with the system's own
// words for the system's causes.
#include "cli/ErrorText.h"
#include "tests/cli/CliRun.h"

#include "core/Errors.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace {

using What = FileError::What;

// Each case pairs one FileError with the whole sentence expected. The TooLarge case is built first
// because its size and limit are set as fields after construction. Its sentence gives both the
// 4000 x 3000 size and the limit of 1000, and names ZARQUENT_MAX_PIXELS.
TEST(ErrorText, EachFailureHasItsWords) {
    FileError large{What::TooLarge, "big.png"};
    large.size = {4000, 3000};
    large.limit = 1000;
    // The third value of a FileError carries the error number for System and is 0 elsewhere. The
    // System expectation is built from strerror(ENOSPC), so it holds whatever words the platform
    // uses.
    const struct {
        FileError error;
        std::string said;
    } cases[] = {
        {{What::System, "out.png", ENOSPC}, "cannot save 'out.png': " + std::string(std::strerror(ENOSPC))},
        {{What::ReadOnly, "out.png"}, "cannot save 'out.png': the file is read-only"},
        {{What::UnknownFormat, "out.xyz", 0, ".xyz"},
         "cannot save 'out.xyz': no picture format has the extension '.xyz'"},
        {{What::FloatSamples, "out.png", 0, ".png"},
         "cannot save 'out.png': the picture's samples are floating point, which '.png' cannot "
         "hold; save it as .tif"},
        {{What::NoPages, "all.pdf"}, "cannot save 'all.pdf': the document has no pages"},
        {{What::Folder, "pics"}, "cannot read 'pics': it is a folder"},
        {large, "cannot read 'big.png': 4000 x 3000 pixels, more than the limit of 1000 "
                "(ZARQUENT_MAX_PIXELS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(ErrorText(c.error), c.said);
        // Wrapping the same error in SaveError must not change the words.
        EXPECT_EQ(ErrorText(SaveError(c.error)), c.said);
    }
    // An exception of no known kind is said by its own message, unchanged.
    EXPECT_EQ(ErrorText(std::runtime_error("as it says")), "as it says");
}

// Page indexes count from zero and are said from one, so NoCorners(1, ...) reads "page 2". For
// TooLong, 3300 pixels at 1 dot per inch is 3300 inches, over 200; 3300 / 200 = 16.5 rounds up to
// the 17 dots per inch the sentence suggests.
TEST(ErrorText, APageOfADocumentIsNamedWithItsCause) {
    const struct {
        PageFailure failure;
        std::string said;
    } cases[] = {
        {PageFailure::NoCorners(1, "b.jpg"), "page 2 ('b.jpg'): the page has no corners yet"},
        {PageFailure::Unreadable(0, "a.jpg", {What::NoSuchFile, "a.jpg"}),
         "page 1: cannot read 'a.jpg': there is no such file"},
        {PageFailure::Declined(2, "c.jpg", Outcome::CornersDegenerate),
         "page 3 ('c.jpg'): two corners coincide or three lie on one line; nothing was corrected"},
        {PageFailure::TooLong(0, "d.jpg", {2460, 3300}, 1),
         "page 1 ('d.jpg'): a page of 2460 x 3300 pixels at 1 dots per inch would be 3300 inches "
         "long, and PDF readers take at most 200 inches a side: use at least 17 dots per inch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(ErrorText(c.failure), c.said);
        EXPECT_EQ(ErrorText(PageFailedError(c.failure)), c.said);
    }
}

TEST(ErrorText, EveryOutcomeButDoneHasEnglishWordsOfItsOwn) {
    std::set<std::string> said;
    // Treats the values 1 through NoSheet, taken by number, as every outcome but Done.
    for (int k = 1; k <= static_cast<int>(Outcome::NoSheet); ++k) {
        const std::string& text = OutcomeText(static_cast<Outcome>(k));
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        // insert's second is false when the text is already in the set, so two outcomes with the
        // same words fail here.
        EXPECT_TRUE(said.insert(text).second) << "said twice";
    }
    EXPECT_EQ(OutcomeText(Outcome::Done), "");
}

TEST(ErrorText, AFailedSaveIsSaidInEnglish) {
    const TempDir dir;
    const std::string photo = dir.File("photo.png");
    ASSERT_TRUE(cv::imwrite(photo, cv::Mat(40, 60, CV_8UC3, cv::Scalar(200, 210, 220))));
    const std::string output = dir.File("out.xyz");
    // The corners span the whole 60 x 40 picture, so only the extension can fail. The run exits
    // with 1 and prints exactly one line, prefixed with the program name.
    const CliRun run = Cli({"rectify", photo, output, "0", "0", "59", "0", "59", "39", "0", "39"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "zarquent-cli: cannot save '" + output +
                           "': no picture format has the extension '.xyz'\n");
}

} // namespace
