// A page that cannot be made stops the export with a value that says which
// page and why, and leaves no file.
#include "document/DocumentExport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

// Found by argument lookup beside PageFailure, for readable failures.
void PrintTo(const PageFailure& f, std::ostream* out) {
    *out << "what " << int(f.what) << ", page " << f.page << ", '" << f.source << "', file "
         << int(f.file.what) << " '" << f.file.path << "' errno " << f.file.error << ", outcome "
         << int(f.outcome) << ", '" << f.detail << "'";
}

namespace {


TEST(ExportPages, APageThatCannotBeMadeIsNamedWithItsCause) {
    const TempDir dir;
    const std::string photo = dir.File("photo.png");
    // An 80 by 60 light photo that really decodes, for the pages that should work.
    ASSERT_TRUE(cv::imwrite(photo, cv::Mat(60, 80, CV_8UC3, cv::Scalar(200, 210, 220))));
    const std::string text = dir.File("notes.png");
    // A file with a picture's name but text inside, so it fails as NotAPicture rather than
    // NoSuchFile.
    std::ofstream(text) << "no picture here";

    DocumentPage good;
    good.source = photo;
    // Corners lying inside the 80 by 60 photo, making a page that exports on its own.
    good.corners = QuadF{{{{5, 5}, {70, 6}, {72, 50}, {4, 52}}}};
    // Copies the good page and applies one change, so each case differs from a page that works in
    // exactly one respect.
    const auto with = [&](const std::function<void(DocumentPage&)>& change) {
        DocumentPage page = good;
        change(page);
        return page;
    };
    const struct {
        const char* why;
        std::vector<DocumentPage> pages;
        PageFailure failure;
    } cases[] = {
        {"no corners",
         {good, with([](DocumentPage& p) { p.corners.reset(); })},
         PageFailure::NoCorners(1, photo)},
        {"no such photo",
         {good, good, with([&](DocumentPage& p) { p.source = dir.File("gone.png"); })},
         PageFailure::Unreadable(2, dir.File("gone.png"),
                                 {FileError::What::NoSuchFile, dir.File("gone.png"), ENOENT})},
        {"no picture",
         {with([&](DocumentPage& p) { p.source = text; })},
         PageFailure::Unreadable(0, text, {FileError::What::NotAPicture, text})},
        {"corners on a line",
         {good, with([](DocumentPage& p) {
              // Three of the corners lie on y = 5, which the export declines as QuadInvalid.
              p.corners = QuadF{{{{5, 5}, {40, 5}, {70, 5}, {4, 52}}}};
          })},
         PageFailure::Declined(1, photo, Outcome::QuadInvalid)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string pdf = dir.File("out.pdf");
        // Each case must end in PageFailedError; a normal return is a test failure. The failure's
        // page is the index in the list, e.g. 2 for the missing photo after two good pages.
        try {
            ExportPages(pdf, c.pages, {});
            ADD_FAILURE() << "exported";
        } catch (const PageFailedError& error) {
            EXPECT_EQ(error.Failure(), c.failure);
        }
        // No PDF is left behind, even when the pages before the failing one were fine.
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }

    // At a tenth of a dot per inch the page would be hundreds of inches long.
    const std::string pdf = dir.File("long.pdf");
    try {
        // PaperSize::True at 0.1 dots per inch makes each pixel ten inches, so the first page
        // fails as TooLong before the second page is reached.
        ExportPages(pdf, {good, good}, {PaperSize::True, 0.1});
        ADD_FAILURE() << "exported";
    } catch (const PageFailedError& error) {
        EXPECT_EQ(error.Failure().what, PageFailure::What::TooLong);
        EXPECT_EQ(error.Failure().page, 0u);
        EXPECT_DOUBLE_EQ(error.Failure().dpi, 0.1);
        // The larger pixel side divided by the dpi is the page's length in inches, which must
        // exceed the limit.
        EXPECT_GT(std::max(error.Failure().pixels.width, error.Failure().pixels.height) / 0.1,
                  LargestPageInches);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

} // namespace
