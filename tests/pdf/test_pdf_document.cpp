#include "pdf/PdfDocument.h"
#include "document/DocumentExport.h"

#include "core/Errors.h"
#include "core/ImageFile.h"

#include "tests/pdf/PdfTools.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A photo-like picture: a gradient with a little noise.
cv::Mat Photo(int width, int height) {
    cv::Mat photo(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(2 * x), uchar(3 * y), uchar(x + y));
    cv::Mat noise(height, width, CV_8UC3);
    cv::randu(noise, 0, 16);
    return photo + noise;
}

// Black ink on white: a bar, a box and a dot, none of them symmetric, in a
// width that is no whole number of bytes.
cv::Mat Ink(int width, int height) {
    cv::Mat ink(height, width, CV_8UC1, cv::Scalar(255));
    ink(cv::Rect(2, 3, width / 3, height / 2)) = 0;
    cv::rectangle(ink, cv::Rect(width / 2, 4, width / 3, height - 8), cv::Scalar(0), 2);
    ink.at<uchar>(height - 2, width - 3) = 0;
    return ink;
}

struct Page {
    PdfImage image;
    PdfPageOptions options;
};

TEST(PdfDocument, PagesAddedOutOfOrderFromTwoThreadsAreWrittenInOrder) {
    const TempDir dir;
    const std::vector<unsigned char> jpeg = EncodePicture("page.jpg", Photo(120, 90));
    const std::vector<Page> pages = {
        {JpegImage(jpeg), {PaperSize::True, 150}},
        {LosslessImage(Photo(64, 48), false), {PaperSize::A4, 300}},
        {LosslessImage(Ink(37, 50), true), {PaperSize::Letter, 300}},
    };
    const std::string path = dir.File("document.pdf");
    {
        PdfDocument document(path);
        std::thread other([&] {
            document.AddPage(20, pages[2].image, pages[2].options);
            document.AddPage(5, pages[0].image, pages[0].options);
        });
        document.AddPage(10, pages[1].image, pages[1].options);
        other.join();
        EXPECT_EQ(document.PageCount(), 3u);
        document.Finish();
    }
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"document.pdf"}); // the spool is gone

    const ToolRun check = RunTool({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.output;

    const std::vector<PageSize> sizes = PageSizes(path, 3);
    ASSERT_EQ(sizes.size(), 3u);
    const PageSize expectedSizes[] = {{57.6, 43.2}, {841.890, 595.276}, {612, 792}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(sizes[i].width, expectedSizes[i].width, 0.1);
        EXPECT_NEAR(sizes[i].height, expectedSizes[i].height, 0.1);
    }

    const std::vector<ListedImage> images = ListImages(path);
    ASSERT_EQ(images.size(), 3u);
    const struct {
        int width, height;
        const char* colour;
        int bits;
        const char* encoding;
    } expected[] = {
        {120, 90, "rgb", 8, "jpeg"}, {64, 48, "rgb", 8, "image"}, {37, 50, "gray", 1, "image"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(images[i].page, i + 1);
        EXPECT_EQ(images[i].type, "image");
        EXPECT_EQ(images[i].width, expected[i].width);
        EXPECT_EQ(images[i].height, expected[i].height);
        EXPECT_EQ(images[i].colour, expected[i].colour);
        EXPECT_EQ(images[i].bits, expected[i].bits);
        EXPECT_EQ(images[i].encoding, expected[i].encoding);
    }
    // The streams hold the bytes they were given.
    const std::string prefix = dir.File("extracted");
    const ToolRun extract = RunTool({"pdfimages", "-all", "-f", "1", "-l", "1", path, prefix});
    EXPECT_EQ(extract.status, 0) << extract.output;
    EXPECT_EQ(Contents(prefix + "-000.jpg"), std::string(jpeg.begin(), jpeg.end()));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const std::vector<unsigned char>& data = pages[std::size_t(i)].image.data;
        EXPECT_EQ(StreamData(path, images[i].object, true), std::string(data.begin(), data.end()));
    }

    // The same pages in the same order give the same bytes however they came.
    const std::string again = dir.File("again.pdf");
    {
        PdfDocument document(again);
        for (std::size_t i = 0; i < pages.size(); ++i)
            document.AddPage(i, pages[i].image, pages[i].options);
        document.Finish();
    }
    EXPECT_EQ(Contents(again), Contents(path));
}

// The only test that looks at the page as a reader draws it: a set bit must
// be paper, not ink, and each row must start where the last one's padding
// ends; in Group 4, every run must come back as it went, on a page of noise
// too, whose runs are short and many.
TEST(PdfDocument, BlackInkIsDrawnBlack) {
    cv::Mat noise(41, 70, CV_8UC1);
    cv::randu(noise, 0, 2);
    noise *= 255;
    const struct {
        const char* name;
        cv::Mat ink;
        bool group4;
    } cases[] = {
        {"Flate", Ink(37, 50), false},
        {"Group 4", Ink(37, 50), true},
        {"Group 4 of noise", noise, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = dir.File("ink.pdf");
        const PdfImage image = c.group4 ? Group4Image(c.ink) : LosslessImage(c.ink, true);
        SavePdf(path, image, {PaperSize::True, 72}); // a pixel to a point
        // Four device pixels to each of the picture's, read at their middles:
        // at one to one the renderer smooths a bilevel image's edges.
        const ToolRun render =
            RunTool({"pdftoppm", "-r", "288", "-gray", "-singlefile", path, dir.File("drawn")});
        ASSERT_EQ(render.status, 0) << render.output;
        const cv::Mat drawn = cv::imread(dir.File("drawn.pgm"), cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(drawn.size(), c.ink.size() * 4);
        cv::Mat middles(c.ink.size(), CV_8UC1);
        for (int y = 0; y < c.ink.rows; ++y)
            for (int x = 0; x < c.ink.cols; ++x)
                middles.at<uchar>(y, x) = drawn.at<uchar>(4 * y + 2, 4 * x + 2);
        EXPECT_TRUE(SameImage(middles, c.ink));
    }
}

// A page of print in Group 4 is lossless and much smaller than in Flate, and
// the PDF names the filter readers decode it with.
TEST(PdfDocument, Group4IsSmallerThanFlateAndNamedInThePdf) {
    cv::Mat page(1100, 850, CV_8UC1, cv::Scalar(255));
    cv::RNG random(4);
    for (int line = 0; line < 30; ++line) {
        std::string text;
        for (int k = 0; k < 40; ++k)
            text += random.uniform(0, 6) ? char('a' + random.uniform(0, 26)) : ' ';
        // Lines a little aslant and at odd places, so that none repeats
        // another to the pixel.
        cv::putText(page, text, {30 + random.uniform(0, 9), 60 + 33 * line},
                    cv::FONT_HERSHEY_SIMPLEX, 0.8 + 0.01 * random.uniform(0, 5), 0, 2, cv::LINE_AA);
    }
    page = page > 128;
    const PdfImage group4 = Group4Image(page), flate = LosslessImage(page, true);
    // A dense page of print; real pages, with more paper, come to half.
    EXPECT_LT(group4.data.size(), flate.data.size() * 3 / 4);
    const TempDir dir;
    const std::string path = dir.File("print.pdf");
    SavePdf(path, group4, {});
    const std::vector<ListedImage> listed = ListImages(path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].encoding, "ccitt");
    EXPECT_EQ(listed[0].bits, 1);
}

// What a document on `target` does: the message of the SaveError it throws,
// or nothing when it is written.
std::optional<std::string> SaveErrorOf(const std::string& target, bool withPage) {
    try {
        PdfDocument document(target);
        if (withPage)
            document.AddPage(0, LosslessImage(Ink(16, 8), true), {});
        document.Finish();
    } catch (const SaveError& e) {
        return e.what();
    }
    return std::nullopt;
}

TEST(PdfDocument, AFailedWriteNamesTheFileAndLeavesNothingBehind) {
    const TempDir dir;
    std::ofstream(dir.File("file.txt")) << "a file";
    std::filesystem::create_directory(dir.File("folder.pdf"));
    std::ofstream(dir.File("locked.pdf")) << "precious";
    chmod(dir.File("locked.pdf").c_str(), 0444);
    const std::set<std::string> before = Names(dir.Path());
    const struct {
        const char* why;
        std::string target;
        bool withPage;
    } cases[] = {
        {"a missing folder", dir.File("nowhere/out.pdf"), true},
        {"a file where the folder should be", dir.File("file.txt/out.pdf"), true},
        {"a folder in the way", dir.File("folder.pdf"), true},
        {"a read-only file", dir.File("locked.pdf"), true},
        {"no page", dir.File("empty.pdf"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<std::string> message = SaveErrorOf(c.target, c.withPage);
        ASSERT_TRUE(message.has_value()) << "reported success";
        EXPECT_EQ(message->rfind("无法保存文件“" + c.target + "”：", 0), 0u) << *message;
        EXPECT_EQ(Names(dir.Path()), before);
    }
    EXPECT_EQ(Contents(dir.File("locked.pdf")), "precious");
}

TEST(PdfDocument, ThePagesWaitBesideTheTargetAndGoWithAnUnfinishedDocument) {
    const TempDir dir;
    {
        PdfDocument document(dir.File("out.pdf"));
        document.AddPage(0, JpegImage(EncodePicture("p.jpg", Photo(40, 30))), {});
        const std::set<std::string> waiting = Names(dir.Path());
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting.begin()->rfind(".zarquent-", 0), 0u) << *waiting.begin();
    }
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// Runs `save` in a child that may write no file beyond `limit` bytes (the
// write beyond fails with EFBIG, as on a full disk); the message of the
// SaveError it threw, "success" when it threw none, or what else happened.
std::string SaveUnderLimit(std::size_t limit, const std::function<void()>& save,
                           const std::string& told) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit most{rlim_t(limit), rlim_t(limit)};
        std::string said = "no limit";
        if (setrlimit(RLIMIT_FSIZE, &most) == 0) {
            try {
                save();
                said = "success";
            } catch (const SaveError& e) {
                said = e.what();
            } catch (const std::exception& e) {
                said = std::string("not a SaveError: ") + e.what();
            }
        }
        std::ofstream(told) << said;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the child ended with status " + std::to_string(status);
    return Contents(told);
}

TEST(PdfDocument, AFullDiskIsASaveErrorThatKeepsTheOldFileAndLeavesNothingBehind) {
    const TempDir dir;
    const TempDir other;
    const std::string target = dir.File("out.pdf");
    std::ofstream(target) << "%PDF-1.4 kept";
    const PdfImage page = JpegImage(EncodePicture("p.jpg", Photo(400, 300)));
    const std::size_t bytes = page.data.size();
    std::ofstream(other.File("photo.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(page.data.data()), std::streamsize(bytes));
    const struct {
        const char* why;
        std::size_t limit;
        std::function<void()> save;
    } cases[] = {
        {"a single page that does not fit", bytes / 2, [&] { SavePdf(target, page, {}); }},
        {"a single page whose document does not fit", bytes + 32,
         [&] { SavePdf(target, page, {}); }},
        {"the spool fills up", 2 * bytes + bytes / 2,
         [&] {
             PdfDocument document(target);
             std::size_t k = 0;
             try {
                 for (;; ++k)
                     document.AddPage(k, page, {});
             } catch (const SaveError&) {
             }
             if (k != 2 || !document.Failure())
                 throw std::runtime_error("the spool did not fill at the third page");
             // The document stays failed and says so again.
             document.Finish();
         }},
        {"the window's export of pages fills the disk", 2 * bytes + bytes / 2,
         [&] {
             const std::string photo = other.File("photo.jpg");
             std::vector<DocumentPage> pages(4);
             for (DocumentPage& each : pages) {
                 each.source = photo;
                 each.corners =
                     QuadF{{PointF{0, 0}, PointF{399, 0}, PointF{399, 299}, PointF{0, 299}}};
             }
             ExportPages(target, pages, {});
         }},
        {"the spool fits, the document does not", bytes + 32,
         [&] {
             PdfDocument document(target);
             document.AddPage(0, page, {});
             document.Finish();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string said = SaveUnderLimit(c.limit, c.save, other.File("told"));
        EXPECT_EQ(said, "无法保存文件“" + target + "”：" + std::strerror(EFBIG));
        EXPECT_EQ(Contents(target), "%PDF-1.4 kept");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.pdf"});
    }
}

} // namespace
