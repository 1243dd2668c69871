// The window's document: photos added as pages, each found, reordered,
// removed and exported into one PDF; the page filter of the result, seen
// and saved.
#include "tests/ui/WindowFixture.h"

#include "tests/cli/CliRun.h"
#include "tests/pdf/PdfTools.h"
#include "ui/UserTexts.h"
#include "ui/WindowSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

// A light sheet with a line of writing on a dark desk.
cv::Mat Sheet(cv::Size size, const std::array<cv::Point, 4>& corners) {
    // The desk is dark and the sheet light; the sheet is drawn antialiased, so its edges fall
    // between pixels.
    cv::Mat photo(size, CV_8UC3, cv::Scalar(45, 50, 55));
    cv::fillConvexPoly(photo, corners.data(), 4, cv::Scalar(215, 225, 230), cv::LINE_AA);
    // The midpoint of the diagonal from corner 0 to corner 2: for the tall sheet, ((90, 40) +
    // (262, 380)) / 2 = (176, 210), and the word starts 30 pixels left of that, at (146, 210).
    const cv::Point middle = (corners[0] + corners[2]) / 2;
    cv::putText(photo, "Page", middle - cv::Point(30, 0), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    return photo;
}

} // namespace

// Each photo member is written into the fixture's folder as the test is built, in declaration
// order; pdf is only a path, and no file exists there until an export writes one.
class Pages : public Window {
  protected:
    // A tall sheet, a wide one and a square one, told apart by their shapes.
    std::string tall =
        Write("tall.jpg", Sheet({360, 420}, {{{90, 40}, {270, 50}, {262, 380}, {84, 372}}}));
    std::string wide =
        Write("wide.jpg", Sheet({420, 320}, {{{40, 80}, {380, 70}, {386, 240}, {46, 250}}}));
    std::string square =
        Write("square.png", Sheet({400, 400}, {{{80, 80}, {320, 86}, {316, 320}, {84, 314}}}));
    // A uniform grey with no sheet in it, so no corners can be found on this page.
    std::string blank = Write("blank.jpg", cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(120)));
    std::string pdf = files.File("document.pdf");
};

TEST_F(Pages, ThreePagesGoIntoOnePdfInTheStripsOrder) {
    // Three pages, each with a sheet the finder can see, so none is marked as lacking one.
    form->AddPages({tall, wide, square});
    ASSERT_EQ(form->ListBox1.count(), 3);
    EXPECT_TRUE(form->ListBox1.isVisible());
    EXPECT_LT(form->PaintBox1.width(), form->width()) << "the strip stands beside the picture";
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(form->ListBox1.ItemText(row).contains(Hints::PageWithoutSheet));

    // The square page goes first, as a drag in the strip would put it.
    ASSERT_TRUE(form->ListBox1.model()->moveRow({}, 2, {}, 0));
    EXPECT_TRUE(form->ListBox1.ItemText(0).startsWith("1 square.png"));

    // The scripted dialogs hand out queued answers in turn; this path becomes the export's chosen
    // file when Button16 asks for one.
    script->answers.push_back(pdf);
    form->Button16.click();
    // The message after << is built only on failure, so front() is read only when a box was shown.
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).status, 0);
    // The page sizes come in the PDF's page order, which is checked against the strip's order
    // below.
    const std::vector<PageSize> sizes = PageSizes(pdf, 3);
    ASSERT_EQ(sizes.size(), 3u);
    // After the move the square page leads: a ratio near 1, then the tall page below 0.75, then
    // the wide page above 1.5.
    EXPECT_NEAR(sizes[0].width / sizes[0].height, 1.0, 0.05); // square
    EXPECT_LT(sizes[1].width / sizes[1].height, 0.75);        // tall
    EXPECT_GT(sizes[2].width / sizes[2].height, 1.5);         // wide
    const std::vector<ListedImage> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    // The images are listed in page order, so the first is the PNG's page, whose encoding is not
    // JPEG.
    EXPECT_EQ(images[0].encoding, "image"); // the PNG photo's page stays lossless
    EXPECT_EQ(images[1].encoding, "jpeg");
    EXPECT_EQ(images[2].encoding, "jpeg");
    // Only the hint's first line is compared, against the saved message with the PDF's file name.
    EXPECT_EQ(form->Label5.text().section('\n', 0, 0),
              QString::fromUtf8(Hints::Saved).arg("document.pdf"));

    // Delete in the strip takes the selected page out.
    form->ListBox1.setCurrentRow(1);
    // Row 1 is the tall page after the move; once it is gone, the wide page moves up and is
    // renumbered 2.
    form->RemoveSelectedPages();
    ASSERT_EQ(form->ListBox1.count(), 2);
    EXPECT_TRUE(form->ListBox1.ItemText(1).startsWith("2 wide.jpg"));
}

TEST_F(Pages, APageWithoutASheetIsMarkedAndAsksForCornersBeforeExport) {
    // The missing file is refused with one message, while the blank photo becomes a page marked as
    // lacking a sheet.
    form->AddPages({tall, blank, files.File("missing.jpg")});
    ASSERT_EQ(form->ListBox1.count(), 2) << "the missing file is no page";
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_TRUE(script->boxes[0].text.contains("missing.jpg"));
    EXPECT_TRUE(form->ListBox1.ItemText(1).contains(Hints::PageWithoutSheet));

    script->answers.push_back(pdf);
    form->Button16.click();
    // The export stops before any file is written, and explains why in a second message.
    EXPECT_FALSE(std::filesystem::exists(pdf));
    ASSERT_EQ(script->boxes.size(), 2u);
    EXPECT_EQ(script->boxes[1].text,
              QString::fromUtf8(Hints::PageNeedsCorners).arg(2).arg("blank.jpg"));
    // The page is at work, to be picked; the answer for the file is unused.
    EXPECT_EQ(form->Core().SourcePath(), blank);
    // The strip selects the page that needs its corners, row 1.
    EXPECT_EQ(form->ListBox1.currentRow(), 1);

    // The four clicks go round the sheet clockwise from its top-left corner, picking the page's
    // corners by hand.
    Zoom("100");
    for (const QPoint corner :
         {QPoint(50, 40), QPoint(250, 40), QPoint(250, 260), QPoint(50, 260)}) {
        Press(corner);
        Release(corner);
    }
    form->Button16.click();
    // No further message: this second export, with corners picked, succeeds.
    ASSERT_EQ(script->boxes.size(), 2u) << script->boxes.back().text.toStdString();
    const std::vector<PageSize> sizes = PageSizes(pdf, 2);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_FALSE(form->ListBox1.ItemText(1).contains(Hints::PageWithoutSheet));
}

TEST_F(Pages, TheFilterShowsOnTheResultAndIsWhatASaveWrites) {
    Load(tall);
    // The corners are detected and the picture corrected with the black and white choice, so a
    // result is shown with that filter.
    form->Button7.click();              // 智能检测
    form->ComboBox1.setCurrentIndex(3); // 黑白
    form->Button1.click();
    ASSERT_TRUE(form->ShowsResult());

    const std::string png = files.File("page.png");
    script->answers.push_back(png);
    form->Button3.click();
    const cv::Mat saved = cv::imread(png, cv::IMREAD_UNCHANGED);
    // One channel, with every pixel either 0 or 255: the saved PNG is black and white rather than
    // grey.
    ASSERT_EQ(saved.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(saved == 0) + cv::countNonZero(saved == 255),
              saved.rows * saved.cols);

    // The save dialog's last filter is PDF, so the same result can be saved as a document too.
    EXPECT_TRUE(form->SavePictureDialog1.nameFilters().last().endsWith("(*.pdf)"));
    script->answers.push_back(pdf);
    form->Button3.click();
    const std::vector<ListedImage> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    // One bit per component, the black and white result kept as such in the PDF.
    EXPECT_EQ(images[0].bits, 1);

    // No filter: the result as the correction made it, byte for byte the
    // work file's.
    form->ComboBox1.setCurrentIndex(0);
    script->answers.push_back(png);
    form->Button3.click();
    // With the filter set to none, the saved PNG keeps its three colour channels.
    EXPECT_EQ(cv::imread(png, cv::IMREAD_UNCHANGED).channels(), 3);
}

TEST_F(Pages, PhotosDroppedOnTheStripBecomePages) {
    form->AddPages({tall});
    // Two photos and a text file are dropped; of the three, only the photos may become pages.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(wide)),
                  QUrl::fromLocalFile(QString::fromStdString(square)),
                  QUrl::fromLocalFile(QString::fromStdString(files.File("notes.txt")))});
    // The enter event must be accepted for the drop to be taken.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ListBox1.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ListBox1.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents(); // the pages are added once the drop is over
    ASSERT_EQ(form->ListBox1.count(), 3);
    EXPECT_TRUE(form->ListBox1.ItemText(2).startsWith("3 square.png"));
}

TEST_F(Pages, WithReadTextTheExportedPdfCarriesTheTextOfItsPages) {
    cv::Mat photo = Sheet({700, 560}, {{{40, 40}, {660, 48}, {654, 520}, {46, 512}}});
    cv::putText(photo, "RECEIPT 77", {120, 200}, cv::FONT_HERSHEY_DUPLEX, 2.0,
                cv::Scalar(20, 20, 20), 3, cv::LINE_AA);
    const std::string receipt = Write("receipt.png", photo);
    form->AddPages({receipt});
    form->CheckBox3.setChecked(true);
    script->answers.push_back(pdf);
    form->Button16.click();
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    const ToolRun text = RunTool({"pdftotext", pdf, "-"});
    // pdftotext prints the PDF's text to standard output ("-"), where the receipt's words must
    // appear.
    EXPECT_NE(text.output.find("RECEIPT 77"), std::string::npos) << text.output;
    form->CheckBox3.setChecked(false); // the setting is remembered for the next test
}

namespace {

// The pages' photos, by name, in the strip's order.
QStringList Order(const TForm1& form) {
    // Only file names are kept, so the comparisons below do not depend on the temporary folder.
    QStringList names;
    for (const DocumentPage& page : form.PageList1.Pages().Pages())
        names << QString::fromStdString(std::filesystem::path(page.source).filename().string());
    return names;
}

// Width over height of each page of the PDF, rounded to a tenth.
std::vector<double> Shapes(const std::string& pdf, int pages) {
    std::vector<double> shapes;
    for (const PageSize& size : PageSizes(pdf, pages))
        shapes.push_back(std::round(size.width / size.height * 10) / 10);
    return shapes;
}

} // namespace

// Where a drop in the strip puts the dragged pages: the gap between two
// pages is between them, not after the last page.
TEST_F(Pages, ADropBetweenTwoPagesPutsThemBetween) {
    // The events are run so the strip lays out its rows before their rectangles are read.
    form->AddPages({tall, wide, square});
    QApplication::processEvents();
    TPageStrip& strip = form->ListBox1;
    const QRect first = strip.visualRect(strip.model()->index(0, 0));
    const QRect second = strip.visualRect(strip.model()->index(1, 0));
    const QRect last = strip.visualRect(strip.model()->index(2, 0));
    // The rows must have a gap between them, or the gap case below would fall inside a page.
    ASSERT_LT(first.bottom(), second.top());
    const int x = first.center().x();
    // A point in the upper half of a page drops before it, and one in the lower half after it.
    // With three pages, 3 means after the last, which is also where a point below every page goes.
    const struct {
        const char* where;
        QPoint at;
        int row;
    } drops[] = {
        {"upper half of the first page", {x, first.top() + 1}, 0},
        {"lower half of the first page", {x, first.bottom() - 1}, 1},
        {"gap under the first page", {x, (first.bottom() + second.top()) / 2}, 1},
        {"lower half of the last page", {x, last.bottom() - 1}, 3},
        {"below the last page", {x, last.bottom() + 40}, 3},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.where);
        EXPECT_EQ(strip.DropRow(drop.at), drop.row);
    }
}

TEST_F(Pages, DraggedOrMovedByKeysThePagesGoIntoThePdfInTheirNewOrderAndEachMoveUndoes) {
    form->AddPages({tall, wide, square});
    form->activateWindow();
    QApplication::processEvents();
    // The lambda is called at once: it exports the pages in their added order, so each page's
    // shape can be learned from the PDF.
    const std::vector<double> shapeOf = Shapes(
        [&] {
            script->answers.push_back(pdf);
            form->Button16.click();
            return pdf;
        }(),
        3);
    ASSERT_EQ(shapeOf.size(), 3u);
    const double tallShape = shapeOf[0], wideShape = shapeOf[1], squareShape = shapeOf[2];
    // The shapes must differ, or the new order could not be read off the PDF.
    EXPECT_NE(tallShape, wideShape);
    EXPECT_NE(wideShape, squareShape);

    {
        SCOPED_TRACE("a drag of the square page onto the top of the strip");
        // The model's own mime data for row 2 is dropped at row 0, as a drag onto the top of the
        // strip would do.
        std::unique_ptr<QMimeData> dragged(form->PageList1.mimeData({form->PageList1.index(2)}));
        form->PageList1.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "tall.jpg", "wide.jpg"}));
        EXPECT_TRUE(form->ListBox1.ItemText(0).startsWith("1 square.png"));
    }
    {
        SCOPED_TRACE("Ctrl+Up on the last page, with the strip focused");
        form->ListBox1.setFocus();
        form->ListBox1.setCurrentRow(2);
        // Ctrl+Up moves the selected last page up one row, and the selection moves with it.
        QTest::keyClick(&form->ListBox1, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "wide.jpg", "tall.jpg"}));
        EXPECT_EQ(form->ListBox1.SelectedRows(), std::vector<int>{1}) << "the page stays selected";
        QTest::keyClick(&form->ListBox1, Qt::Key_Down, Qt::ControlModifier);
        // The second Ctrl+Down finds the page already last and changes nothing, which the undo
        // count below relies on.
        QTest::keyClick(&form->ListBox1, Qt::Key_Down, Qt::ControlModifier); // at the end already
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "tall.jpg", "wide.jpg"}));
        form->ListBox1.setCurrentRow(0);
        QTest::keyClick(&form->ListBox1, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(Order(*form), (QStringList{"tall.jpg", "square.png", "wide.jpg"}));
    }
    script->answers.push_back(pdf);
    form->Button16.click();
    ASSERT_TRUE(script->boxes.empty()) << script->boxes.front().text.toStdString();
    // The PDF now holds tall, square and wide, as the strip shows them.
    EXPECT_EQ(Shapes(pdf, 3), (std::vector<double>{tallShape, squareShape, wideShape}));

    {
        SCOPED_TRACE("each move is one step back, and forward again");
        // Button9 steps back through the undo stack and Button10 forward. Four steps back undo, in
        // turn, the Down from row 0, the Down to the end, the Up and the drag, so the Down that
        // did nothing recorded no step.
        form->Button9.click();
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "tall.jpg", "wide.jpg"}));
        form->Button9.click(); // the Down that moved
        form->Button9.click(); // the Up
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "tall.jpg", "wide.jpg"}));
        form->Button9.click(); // the drag
        EXPECT_EQ(Order(*form), (QStringList{"tall.jpg", "wide.jpg", "square.png"}));
        form->Button10.click();
        EXPECT_EQ(Order(*form), (QStringList{"square.png", "tall.jpg", "wide.jpg"}));
    }
}

TEST_F(Pages, AClickedPageIsShownAndTheStripKeepsTheKeys) {
    form->AddPages({tall, wide, square});
    form->activateWindow();
    form->ListBox1.setFocus();
    QApplication::processEvents();
    const QRect third = form->ListBox1.visualRect(form->PageList1.index(2));
    // A click on the third page's middle selects it and loads it for work.
    QTest::mouseClick(form->ListBox1.viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(form->ListBox1.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(QApplication::focusWidget(), &form->ListBox1) << "loading the page took the focus";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
    // Ctrl+Up reaches the strip, moving the square page from row 2 to row 1.
    EXPECT_EQ(Order(*form), (QStringList{"tall.jpg", "square.png", "wide.jpg"}));
}

TEST_F(Pages, AddingRemovingAndTurningPagesAreStepsOfUndoAndAPageKeepsItsTrueShape) {
    form->AddPages({tall, wide});
    ASSERT_EQ(form->ListBox1.count(), 2);
    for (const DocumentPage& page : form->PageList1.Pages().Pages())
        EXPECT_EQ(page.size.kind, SizeMode::Kind::True) << "whatever 真实比例 says";
    EXPECT_FALSE(form->CheckBox1.isChecked());
    form->ShowPage(0);
    // Showing a page sets the check box from the page's own setting.
    EXPECT_TRUE(form->CheckBox1.isChecked()) << "the page's own proportions";
    // The setting kept for single pictures is not written by showing a page.
    EXPECT_FALSE(QSettings().value(WindowSettings::TrueProportions, false).toBool())
        << "the picture's setting stays";
    EXPECT_EQ(form->Core().SourcePath(), tall);

    form->ListBox1.setCurrentRow(0);
    form->RemoveSelectedPages();
    EXPECT_EQ(Order(*form), QStringList{"wide.jpg"});
    // The removed page was the one shown, so its photo is no longer at work.
    EXPECT_TRUE(form->Core().SourcePath().empty())
        << "the removed page's photo is not left at work";
    // One step back brings the removed page back to its place at the top.
    form->Button9.click();
    EXPECT_EQ(Order(*form), (QStringList{"tall.jpg", "wide.jpg"}));

    const DocumentPage before = form->PageList1.PageAt(1);
    const PageListModel::Look look = form->PageList1.LookAt(1);
    ASSERT_TRUE(before.corners);
    form->ListBox1.setCurrentRow(1);
    form->TurnSelectedPages(1);
    const DocumentPage turned = form->PageList1.PageAt(1);
    EXPECT_EQ(turned.turns, 1);
    // A quarter turn swaps the thumbnail's width and height.
    EXPECT_EQ(form->PageList1.LookAt(1).thumbnail.size(), look.thumbnail.size().transposed());
    ASSERT_TRUE(turned.corners);
    // The sheet's top-left corner is now where its bottom-left was, turned.
    const PointF bottomLeft = before.corners->BottomLeft();
    // A quarter turn maps a point (x, y) to (H - 1 - y, x), where H is the photo's height. A
    // corner at (46, 250) in a photo 320 high would go to (69, 46).
    EXPECT_EQ(turned.corners->TopLeft(),
              (PointF{look.photo.height() - 1 - bottomLeft.y, bottomLeft.x}));
    script->answers.push_back(pdf);
    form->Button16.click();
    const std::vector<PageSize> sizes = PageSizes(pdf, 2);
    ASSERT_EQ(sizes.size(), 2u);
    // The second page was wide; after its quarter turn it is exported taller than it is wide.
    EXPECT_LT(sizes[1].width / sizes[1].height, 1) << "the wide page turned stands tall";

    // A step back restores both the turn and the exact corners from before it; a step forward
    // turns the page again.
    form->Button9.click();
    EXPECT_EQ(form->PageList1.PageAt(1).turns, 0);
    EXPECT_EQ(form->PageList1.PageAt(1).corners, before.corners);
    form->Button10.click();
    EXPECT_EQ(form->PageList1.PageAt(1).turns, 1);
    // Stepping back through every step returns to before any page was added, and the empty strip
    // is hidden.
    while (form->UndoStack1.canUndo())
        form->Button9.click();
    EXPECT_EQ(form->ListBox1.count(), 0) << "back before the pages were added";
    EXPECT_FALSE(form->ListBox1.isVisible());
}

TEST_F(Pages, ClosingWithPagesNotExportedAsksWithButtonsThatSayWhatTheyDo) {
    form->AddPages({tall});
    // Sends a close request to the window and reports whether the window let it close.
    const auto close = [&] {
        QCloseEvent event;
        QApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    };
    // The scripted close question is answered Cancel: the window stays, and the question offers an
    // export.
    script->closeChoices.push_back(Dialogs::CloseChoice::Cancel);
    EXPECT_FALSE(close());
    ASSERT_EQ(script->questions.size(), 1u);
    EXPECT_EQ(script->questions[0], QString::fromUtf8(Hints::Unexported));
    EXPECT_TRUE(script->exportOffered[0]);

    // Export answers the close question, and the queued path receives the PDF before the window
    // closes.
    script->closeChoices.push_back(Dialogs::CloseChoice::Export);
    script->answers.push_back(pdf);
    EXPECT_TRUE(close()) << "exported, then closed";
    EXPECT_TRUE(std::filesystem::exists(pdf));
    // After the export nothing is unexported, so no question is asked and the count stays at 2.
    EXPECT_TRUE(close()) << "nothing left to lose";
    EXPECT_EQ(script->questions.size(), 2u);

    form->ListBox1.setCurrentRow(0);
    // A turn after the export makes the document unexported again, so the next close asks once
    // more.
    form->TurnSelectedPages(-1);
    script->closeChoices.push_back(Dialogs::CloseChoice::Close);
    EXPECT_TRUE(close()) << "changed since the export: asked, and closed";
    EXPECT_EQ(script->questions.size(), 3u);

    // The blank page has no corners, so the close question is asked without offering an export.
    form->AddPages({blank});
    script->closeChoices.push_back(Dialogs::CloseChoice::Cancel);
    EXPECT_FALSE(close());
    EXPECT_FALSE(script->exportOffered.back()) << "a page without corners cannot be exported";
}

TEST_F(Pages, ShowingAPageKeepsItsCornersAsFoundSoClosingAfterAnExportAsksNothing) {
    form->AddPages({tall, wide});
    const std::optional<QuadF> found = form->PageList1.PageAt(1).corners;
    ASSERT_TRUE(found);
    // At least one found corner has a fractional coordinate.
    ASSERT_TRUE(std::any_of(found->corners.begin(), found->corners.end(), [](const PointF& p) {
        return p.x != std::round(p.x) || p.y != std::round(p.y);
    })) << "the finder's corners lie between pixels, as a photo's do";
    script->answers.push_back(pdf);
    form->Button16.click();
    ASSERT_TRUE(std::filesystem::exists(pdf));

    // Showing pages must leave the found corners as they were, so the export above still matches
    // the document.
    form->ShowPage(1);
    form->ShowPage(0);
    EXPECT_EQ(form->PageList1.PageAt(1).corners, found) << "shown, not changed";
    EXPECT_FALSE(form->DocumentUnexported());

    // A corner moved by a pixel is a change, whole pixels from then on.
    form->ShowPage(1);
    // The two key presses move the top-left corner; after that the corner stands on whole pixels.
    ASSERT_TRUE(form->PaintBox1KeyDown(Qt::Key_1, {}));
    ASSERT_TRUE(form->PaintBox1KeyDown(Qt::Key_Right, {}));
    EXPECT_TRUE(form->DocumentUnexported());
    const PointF moved = form->PageList1.PageAt(1).corners->TopLeft();
    // The corner is rounded first, then moved: a found x of 90.4 becomes 91.
    EXPECT_EQ(moved.x, std::round(found->TopLeft().x) + 1);
}

TEST_F(Pages, TheExportSaysWhichPageItIsAtAndACancelLeavesNoFile) {
    form->AddPages({tall, wide, square});
    QStringList hints;
    // Each progress report records the hint; after the first page is done, the cancel button is
    // clicked from inside the export.
    QObject::connect(form.get(), &TForm1::ExportProgressed, form.get(), [&](int done, int) {
        hints << Hint();
        if (done == 1)
            form->Button17.click();
    });
    // The cancel button shows only while an export runs.
    EXPECT_FALSE(form->Button17.isVisible());
    script->answers.push_back(pdf);
    form->Button16.click();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // Only one report is recorded, with the export on page 2 of 3, so the export stopped at the
    // cancel.
    EXPECT_EQ(hints, QStringList{QStringLiteral("正在导出 第 2 页，共 3 页…")});
    EXPECT_EQ(Hint(), QString::fromUtf8(Hints::ExportCancelled));
    EXPECT_TRUE(script->boxes.empty());
    EXPECT_FALSE(form->Button17.isVisible());

    // The next export is not cancelled by the last one's cancel.
    QObject::disconnect(form.get(), &TForm1::ExportProgressed, form.get(), nullptr);
    script->answers.push_back(pdf);
    form->Button16.click();
    EXPECT_EQ(PageSizes(pdf, 3).size(), 3u);
}

TEST_F(Pages, TwoPicturesOfTheSameSizeLoadedInTurnEachShowAndSaveTheirOwnFilteredResult) {
    // The same sheet in the same place, once with its writing and once blank:
    // results of the same size, filtered one after the other.
    const std::array<cv::Point, 4> corners{{{40, 30}, {320, 36}, {316, 280}, {44, 274}}};
    // The two photos differ only in the writing, so the filtered results have the same size but
    // different pixels.
    const std::string written = Write("written.png", Sheet({360, 320}, corners));
    cv::Mat plain(320, 360, CV_8UC3, cv::Scalar(45, 50, 55));
    cv::fillConvexPoly(plain, corners.data(), 4, cv::Scalar(215, 225, 230), cv::LINE_AA);
    const std::string blankSheet = Write("plain.png", plain);
    form->ComboBox1.setCurrentIndex(2); // 灰度
    std::vector<cv::Mat> saved;
    // The written photo, then the blank one, then the written one again, each corrected at the
    // same corners and saved with the grey filter.
    for (const std::string& photo : {written, blankSheet, written}) {
        SCOPED_TRACE(photo);
        Load(photo);
        for (const cv::Point& corner : corners) {
            Press({corner.x, corner.y});
            Release({corner.x, corner.y});
        }
        form->Button1.click();
        ASSERT_TRUE(form->ShowsResult());
        const std::string png = files.File("filtered.png");
        script->answers.push_back(png);
        form->Button3.click();
        saved.push_back(cv::imread(png, cv::IMREAD_UNCHANGED));
        // What the view shows is what was saved: the filter of this result.
        const cv::Mat& result = form->Core().CurrentImage();
        // The current result filtered afresh must match the saved file.
        const FilteredPage own = FilterPage(result, form->ChosenFilter());
        EXPECT_TRUE(SameImage(saved.back(), own.picture));
    }
    ASSERT_EQ(saved.size(), 3u);
    // The blank sheet's file must differ from the written one's, and the written sheet saved twice
    // must give the same image.
    EXPECT_FALSE(SameImage(saved[0], saved[1])) << "the blank sheet saved the written one";
    EXPECT_TRUE(SameImage(saved[0], saved[2]));
    form->ComboBox1.setCurrentIndex(0); // remembered: back as the next test expects it
}

TEST_F(Pages, TheDialogsSuggestANameStartInTheLastFolderAndAddNothingTwiceByEnter) {
    Load(tall);
    // The open dialog is cancelled, yet it is expected to start in the loaded photo's folder.
    form->Button2.click(); // cancelled
    EXPECT_EQ(form->OpenPictureDialog1.directory().absolutePath().toStdString() + "/tall.jpg", tall)
        << "the folder of the load is the next dialog's";
    form->Button7.click();
    form->Button1.click();
    form->Button3.click(); // cancelled
    const QString suggested = form->SavePictureDialog1.selectedFiles().value(0);
    // The suggested save name is the photo's stem with "_校正" and the .png extension.
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("tall_校正.png"))) << suggested.toStdString();

    form->AddPages({tall, wide});
    form->Button16.click(); // cancelled
    // The export suggests a PDF named after the first page's photo.
    EXPECT_TRUE(form->ExportPdfDialog1.selectedFiles().value(0).endsWith("tall.pdf"));

    // A choice left in the dialog from before does not stay selected.
    form->AddPagesDialog1.selectFile(QString::fromStdString(wide));
    // The name chosen before is cleared when the dialog opens, and the cancel adds no page.
    form->Button15.click(); // cancelled
    auto* name = form->AddPagesDialog1.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
    EXPECT_EQ(form->ListBox1.count(), 2);
}

// The window's save and its export make the bytes that the command line
// makes of the same photo with the same corners, filter and page.
TEST_F(Pages, TheSaveAndTheExportAreTheCommandLinesBytes) {
    // Each filter's index in ComboBox1, with the name the command line takes for the same filter.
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
        // Slot 5 holds the output path, set for each extension below; the picked points follow as
        // x, y pairs.
        std::vector<std::string> rectify = {"rectify",   "--order", "--enhance",
                                            filter.name, tall,      ""};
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
            // Both files must be byte for byte equal; the check that follows rules out two empty
            // reads passing as equal.
            EXPECT_TRUE(Bytes(saved) == Bytes(rectify[5]));
            EXPECT_FALSE(Bytes(saved).empty());
        }

        // The strip is emptied first, so the export holds just the two pages that the scan is
        // given.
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

TEST_F(Pages, AThumbnailShowsThePageAsItWillBeExportedAndFollowsItsChanges) {
    form->AddPages({wide});
    // Read at once, the thumbnail is expected to keep the photo's shape; after the wait it shows
    // the straightened page.
    const QSize raw = form->PageList1.LookAt(0).thumbnail.size();
    form->WaitForThumbnails();
    const QSize straightened = form->PageList1.LookAt(0).thumbnail.size();
    // The photo is 420 x 320, its sheet about 340 x 170.
    EXPECT_NEAR(double(raw.width()) / raw.height(), 420.0 / 320, 0.05);
    // The sheet is about 340 x 170, a ratio of 2; the thumbnail may differ from that by up to
    // 0.15.
    EXPECT_NEAR(double(straightened.width()) / straightened.height(), 2.0, 0.15);

    form->ComboBox1.setCurrentIndex(2); // 灰度
    form->ApplyToAllPages();
    form->WaitForThumbnails();
    const QImage grey = form->PageList1.LookAt(0).thumbnail;
    // After the grey filter is applied to every page, the new thumbnail holds only grey pixels.
    EXPECT_TRUE(grey.allGray());
    form->ListBox1.setCurrentRow(0);
    form->TurnSelectedPages(1);
    form->WaitForThumbnails();
    const QSize turned = form->PageList1.LookAt(0).thumbnail.size();
    // After a quarter turn, the wide page's thumbnail is taller than it is wide.
    EXPECT_GT(turned.height(), turned.width()) << "the wide page turned stands tall";
    form->ComboBox1.setCurrentIndex(0); // remembered: back as the next test expects it
}

TEST_F(Pages, TheMenusTicksSayWhatThePageShownHolds) {
    form->AddPages({tall, wide});
    // Only the first page has its two boxes cleared; the second keeps its own settings.
    form->ShowPage(0);
    form->CheckBox1.setChecked(false);
    form->CheckBox4.setChecked(false);
    form->ShowPage(1);
    // Each box and its menu action are ticked for the second page, and the first page's menu ticks
    // are off again once it is shown.
    for (QCheckBox* box : {&form->CheckBox1, &form->CheckBox4}) {
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        EXPECT_TRUE(form->ActionOf(*box)->isChecked()) << box->text().toStdString();
    }
    form->ShowPage(0);
    EXPECT_FALSE(form->ActionOf(form->CheckBox1)->isChecked());
    EXPECT_FALSE(form->ActionOf(form->CheckBox4)->isChecked());
}

TEST_F(Pages, APagesFilterAndProportionsAreItsOwnAndStepsOfUndo) {
    form->AddPages({tall, wide});
    form->ShowPage(0);
    form->ComboBox1.setCurrentIndex(3); // 黑白
    EXPECT_EQ(form->PageList1.PageAt(0).filter.filter, PageFilter::Bw) << "taken at once";
    form->CheckBox1.setChecked(false);
    // Unchecking the box gives the page the Corner size at once, as its own setting.
    EXPECT_EQ(form->PageList1.PageAt(0).size.kind, SizeMode::Kind::Corner);
    EXPECT_FALSE(QSettings().contains(WindowSettings::TrueProportions))
        << "the single picture's setting is not the page's";
    EXPECT_EQ(form->PageList1.PageAt(1).filter.filter, PageFilter::None)
        << "the other page keeps its own";

    // The latest step goes back first: the proportions return, and the check box shows them.
    form->Button9.click();
    EXPECT_EQ(form->PageList1.PageAt(0).size.kind, SizeMode::Kind::True);
    EXPECT_TRUE(form->CheckBox1.isChecked()) << "the toolbar shows the page as it is again";
    // The second step back undoes the filter, and the choice box follows it back to index 0.
    form->Button9.click();
    EXPECT_EQ(form->PageList1.PageAt(0).filter.filter, PageFilter::None);
    EXPECT_EQ(form->ComboBox1.currentIndex(), 0);
    // A step forward puts the black and white filter back on the page.
    form->Button10.click();
    EXPECT_EQ(form->PageList1.PageAt(0).filter.filter, PageFilter::Bw);
    form->ComboBox1.setCurrentIndex(0); // remembered: back as the next test expects it
}
