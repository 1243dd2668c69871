// Every way to a finished page gives the same bytes: the single output of
// scan and rectify, the batch, and the document export, on one photo with
// one outline and one set of page settings.
#include "tests/cli/CliRun.h"

#include "core/Corrector.h"
#include "document/DocumentExport.h"
#include "sheet/FindSheet.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <charconv>
#include <filesystem>

namespace {

// A sheet with lines of writing and a red stamp on a dark desk, slanted.
cv::Mat StampedSheet() {
    cv::Mat photo(480, 640, CV_8UC3, cv::Scalar(55, 62, 70));
    const std::vector<cv::Point> corners{{96, 52}, {548, 70}, {530, 430}, {84, 410}};
    cv::fillConvexPoly(photo, corners, cv::Scalar(198, 210, 222), cv::LINE_AA);
    for (int line = 0; line < 5; ++line)
        cv::putText(photo, "Invoice 4711", {140, 130 + 50 * line}, cv::FONT_HERSHEY_SIMPLEX, 0.9,
                    cv::Scalar(35, 35, 40), 2, cv::LINE_AA);
    cv::circle(photo, {430, 330}, 40, cv::Scalar(40, 40, 200), 5, cv::LINE_AA);
    cv::GaussianBlur(photo, photo, {3, 3}, 0.8);
    return photo;
}

// The shortest text that reads back as the same double.
std::string Exact(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

class FrontDoors : public testing::Test {
  protected:
    void SetUp() override {
        photo = dir.File("photo.jpg");
        ASSERT_TRUE(cv::imwrite(photo, StampedSheet()));
        // The outline as scan and the window's pages find it, on the photo
        // as they decode it.
        const std::optional<QuadF> found =
            FindSheet(Corrector::DecodeAhead(photo, {false, true}).picture);
        ASSERT_TRUE(found);
        quad = *found;
    }

    std::vector<std::string> Corners() const {
        std::vector<std::string> words;
        for (const PointF& corner : quad.corners) {
            words.push_back(Exact(corner.x));
            words.push_back(Exact(corner.y));
        }
        return words;
    }

    const TempDir dir;
    std::string photo;
    QuadF quad;
};

TEST_F(FrontDoors, TheSingleOutputsTheBatchAndTheExportGiveTheSameBytes) {
    for (const char* filter : {"none", "whiten", "bw", "auto"}) {
        for (const char* format : {"jpg", "png", "pdf"}) {
            SCOPED_TRACE(std::string(filter) + " ." + format);
            const std::string name = std::string(filter) + "." + format;
            const std::string scanned = dir.File("scan-" + name);
            const CliRun scan = Cli({"scan", "--enhance", filter, photo, scanned});
            ASSERT_EQ(scan.code, 0) << scan.err;
            const std::string expected = Bytes(scanned);
            ASSERT_FALSE(expected.empty());

            std::vector<std::string> rectify = {"rectify", "--enhance", filter, photo,
                                                dir.File("rectify-" + name)};
            for (const std::string& word : Corners())
                rectify.push_back(word);
            const CliRun rectified = Cli(rectify);
            ASSERT_EQ(rectified.code, 0) << rectified.err;
            EXPECT_TRUE(Bytes(dir.File("rectify-" + name)) == expected) << "rectify";

            const std::string out = dir.File(std::string("batch-") + filter);
            const CliRun batch =
                Cli({"scan", "-o", out, "--format", format, "--enhance", filter, photo});
            ASSERT_EQ(batch.code, 0) << batch.err;
            EXPECT_TRUE(Bytes(out + "/photo." + format) == expected) << "batch";
        }
    }
}

TEST_F(FrontDoors, TheDocumentExportMakesThePdfThatScanMakes) {
    for (const auto& [filter, name] : {std::pair{PageFilter::None, "none"},
                                       std::pair{PageFilter::Bw, "bw"},
                                       std::pair{PageFilter::Auto, "auto"}}) {
        SCOPED_TRACE(name);
        const std::string scanned = dir.File(std::string("scan-") + name + ".pdf");
        // Twice the photo: a document of two pages.
        const CliRun scan = Cli({"scan", "--pdf", scanned, "--enhance", name, photo, photo});
        ASSERT_EQ(scan.code, 0) << scan.err;

        DocumentPage page;
        page.source = photo;
        page.corners = quad;
        page.filter.filter = filter;
        const std::string exported = dir.File(std::string("export-") + name + ".pdf");
        ExportPages(exported, {page, page}, {});
        const std::string expected = Bytes(scanned);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(Bytes(exported) == expected);

        // A single page: the PDF of its own that scan writes without a spool.
        const std::string single = dir.File(std::string("single-") + name + ".pdf");
        ASSERT_EQ(Cli({"scan", "--enhance", name, photo, single}).code, 0);
        ExportPages(exported, {page}, {});
        EXPECT_TRUE(Bytes(exported) == Bytes(single)) << "one page";
    }
}

} // namespace
