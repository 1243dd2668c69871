// The window's document: photos added as pages, each found, reordered,
// removed and exported into one PDF; the page filter of the result, seen
// and saved.
#include "tests/ui/WindowFixture.h"

#include "tests/cli/CliRun.h"
#include "tests/pdf/PdfTools.h"
#include "ui/UserTexts.h"

#include <array>
#include <filesystem>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <opencv2/imgproc.hpp>

namespace {

// A light sheet with a line of writing on a dark desk.
cv::Mat Sheet(cv::Size size, const std::array<cv::Point, 4>& corners) {
    cv::Mat photo(size, CV_8UC3, cv::Scalar(45, 50, 55));
    cv::fillConvexPoly(photo, corners.data(), 4, cv::Scalar(215, 225, 230), cv::LINE_AA);
    const cv::Point middle = (corners[0] + corners[2]) / 2;
    cv::putText(photo, "Page", middle - cv::Point(30, 0), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    return photo;
}

} // namespace

class Pages : public Window {
  protected:
    // A tall sheet, a wide one and a square one, told apart by their shapes.
    std::string tall = Write("tall.jpg", Sheet({360, 420}, {{{90, 40}, {270, 50}, {262, 380}, {84, 372}}}));
    std::string wide = Write("wide.jpg", Sheet({420, 320}, {{{40, 80}, {380, 70}, {386, 240}, {46, 250}}}));
    std::string square = Write("square.png", Sheet({400, 400}, {{{80, 80}, {320, 86}, {316, 320}, {84, 314}}}));
    std::string blank = Write("blank.jpg", cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(120)));
    std::string pdf = files.File("document.pdf");
};

TEST_F(Pages, ThreePagesGoIntoOnePdfInTheStripsOrder) {
    form->AddPages({tall, wide, square});
    ASSERT_EQ(form->ListBox1.count(), 3);
    EXPECT_TRUE(form->ListBox1.isVisible());
    EXPECT_LT(form->PaintBox1.width(), form->width()) << "the strip stands beside the picture";
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(form->ListBox1.item(row)->text().contains(Hints::PageWithoutSheet));

    // The square page goes first, as a drag in the strip would put it.
    ASSERT_TRUE(form->ListBox1.model()->moveRow({}, 2, {}, 0));
    EXPECT_TRUE(form->ListBox1.item(0)->text().startsWith("1 square.png"));

    script->answers.push_back(pdf);
    form->Button16.click();
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).status, 0);
    const std::vector<PageSize> sizes = PageSizes(pdf, 3);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_NEAR(sizes[0].width / sizes[0].height, 1.0, 0.05);  // square
    EXPECT_LT(sizes[1].width / sizes[1].height, 0.75);         // tall
    EXPECT_GT(sizes[2].width / sizes[2].height, 1.5);          // wide
    const std::vector<ListedImage> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].encoding, "image"); // the PNG photo's page stays lossless
    EXPECT_EQ(images[1].encoding, "jpeg");
    EXPECT_EQ(images[2].encoding, "jpeg");
    EXPECT_EQ(form->Label5.text().section('\n', 0, 0),
              QString::fromUtf8(Hints::Saved).arg("document.pdf"));

    // Delete in the strip takes the selected page out.
    form->ListBox1.setCurrentRow(1);
    form->RemoveSelectedPages();
    ASSERT_EQ(form->ListBox1.count(), 2);
    EXPECT_TRUE(form->ListBox1.item(1)->text().startsWith("2 wide.jpg"));
}

TEST_F(Pages, APageWithoutASheetIsMarkedAndAsksForCornersBeforeExport) {
    form->AddPages({tall, blank, files.File("missing.jpg")});
    ASSERT_EQ(form->ListBox1.count(), 2) << "the missing file is no page";
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_TRUE(script->boxes[0].text.contains("missing.jpg"));
    EXPECT_TRUE(form->ListBox1.item(1)->text().contains(Hints::PageWithoutSheet));

    script->answers.push_back(pdf);
    form->Button16.click();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    ASSERT_EQ(script->boxes.size(), 2u);
    EXPECT_EQ(script->boxes[1].text, QString::fromUtf8(Hints::PageNeedsCorners).arg(2));
    // The page is at work, to be picked; the answer for the file is unused.
    EXPECT_EQ(form->Core().SourcePath(), blank);
    EXPECT_EQ(form->ListBox1.currentRow(), 1);

    Zoom("100");
    for (const QPoint corner : {QPoint(50, 40), QPoint(250, 40), QPoint(250, 260), QPoint(50, 260)}) {
        Press(corner);
        Release(corner);
    }
    form->Button16.click();
    ASSERT_EQ(script->boxes.size(), 2u) << script->boxes.back().text.toStdString();
    const std::vector<PageSize> sizes = PageSizes(pdf, 2);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_FALSE(form->ListBox1.item(1)->text().contains(Hints::PageWithoutSheet));
}

TEST_F(Pages, TheFilterShowsOnTheResultAndIsWhatASaveWrites) {
    Load(tall);
    form->Button7.click(); // 智能检测
    form->ComboBox1.setCurrentIndex(3); // 黑白
    form->Button1.click();
    ASSERT_TRUE(form->ShowsResult());

    const std::string png = files.File("page.png");
    script->answers.push_back(png);
    form->Button3.click();
    const cv::Mat saved = cv::imread(png, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(saved.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(saved == 0) + cv::countNonZero(saved == 255), saved.rows * saved.cols);

    EXPECT_TRUE(form->SavePictureDialog1.nameFilters().last().endsWith("(*.pdf)"));
    script->answers.push_back(pdf);
    form->Button3.click();
    const std::vector<ListedImage> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].bits, 1);

    // No filter: the result as the correction made it, byte for byte the
    // work file's.
    form->ComboBox1.setCurrentIndex(0);
    script->answers.push_back(png);
    form->Button3.click();
    EXPECT_EQ(cv::imread(png, cv::IMREAD_UNCHANGED).channels(), 3);
}

TEST_F(Pages, PhotosDroppedOnTheStripBecomePages) {
    form->AddPages({tall});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(wide)),
                  QUrl::fromLocalFile(QString::fromStdString(square)),
                  QUrl::fromLocalFile(QString::fromStdString(files.File("notes.txt")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ListBox1.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ListBox1.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents(); // the pages are added once the drop is over
    ASSERT_EQ(form->ListBox1.count(), 3);
    EXPECT_TRUE(form->ListBox1.item(2)->text().startsWith("3 square.png"));
}

TEST_F(Pages, WithReadTextTheExportedPdfCarriesTheTextOfItsPages) {
    cv::Mat photo = Sheet({700, 560}, {{{40, 40}, {660, 48}, {654, 520}, {46, 512}}});
    cv::putText(photo, "RECEIPT 77", {120, 200}, cv::FONT_HERSHEY_DUPLEX, 2.0, cv::Scalar(20, 20, 20),
                3, cv::LINE_AA);
    const std::string receipt = Write("receipt.png", photo);
    form->AddPages({receipt});
    form->CheckBox3.setChecked(true);
    script->answers.push_back(pdf);
    form->Button16.click();
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    const ToolRun text = RunTool({"pdftotext", pdf, "-"});
    EXPECT_NE(text.output.find("RECEIPT 77"), std::string::npos) << text.output;
    form->CheckBox3.setChecked(false); // the setting is remembered for the next test
}

// The window's save and its export make the bytes that the command line
// makes of the same photo with the same corners, filter and page.
TEST_F(Pages, TheSaveAndTheExportAreTheCommandLinesBytes) {
    const struct {
        int index; // in the filter's choice
        const char* name;
    } filters[] = {{0, "none"}, {3, "bw"}, {4, "auto"}};
    form->CheckBox1.setChecked(true); // true proportions, as scan and rectify
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter.name);
        form->ComboBox1.setCurrentIndex(filter.index);
        Load(tall);
        form->Button7.click(); // 智能检测
        form->Button1.click();
        ASSERT_TRUE(form->ShowsResult());
        std::vector<std::string> rectify = {"rectify", "--order", "--enhance", filter.name, tall,
                                            ""};
        for (const TPoint& pick : form->Core().PickedPoints()) {
            rectify.push_back(std::to_string(pick.x));
            rectify.push_back(std::to_string(pick.y));
        }
        for (const char* extension : {".png", ".jpg", ".pdf"}) {
            SCOPED_TRACE(extension);
            const std::string saved = files.File(std::string("saved-") + filter.name + extension);
            script->answers.push_back(saved);
            form->Button3.click();
            rectify[5] = files.File(std::string("rectify-") + filter.name + extension);
            const CliRun run = Cli(rectify);
            ASSERT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(Bytes(saved) == Bytes(rectify[5]));
            EXPECT_FALSE(Bytes(saved).empty());
        }

        form->ListBox1.selectAll();
        form->RemoveSelectedPages();
        form->AddPages({tall, wide});
        const std::string exported = files.File(std::string("export-") + filter.name + ".pdf");
        script->answers.push_back(exported);
        form->Button16.click();
        ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
        const std::string scanned = files.File(std::string("scan-") + filter.name + ".pdf");
        const CliRun run = Cli({"scan", "--pdf", scanned, "--enhance", filter.name, tall, wide});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(Bytes(exported) == Bytes(scanned));
    }
}
