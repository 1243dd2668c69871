// The window as a scanning desk: going back and forth through the work,
// loads that fail, rings beyond the picture, looking over the result, photos
// turned upright or by hand, snapping onto paper edges, and the words the
// window uses.
#include "tests/ui/WindowFixture.h"

#include "core/Corrector.h"
#include "core/Errors.h"
#include "core/ImageFile.h"
#include "core/OrderCorners.h"
#include "document/PageFailure.h"
#include "ocr/OcrLanguages.h"
#include "pdf/PdfDocument.h"
#include "sheet/FindSheet.h"
#include "tests/support/SilentView.h"
#include "ui/EdgeSnap.h"
#include "ui/PickGeometry.h"
#include "ui/UserTexts.h"

#include <array>
#include <map>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QCloseEvent>
#include <QMenu>
#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

// A light sheet on a dark desk, its corners where given.
cv::Mat Sheet(cv::Size size, const std::array<cv::Point, 4>& corners) {
    // A dark grey desk with the sheet filled in light, with anti-aliased edges, so that detection
    // has a clear outline to find.
    cv::Mat photo(size, CV_8UC3, cv::Scalar(45, 50, 55));
    cv::fillConvexPoly(photo, corners.data(), 4, cv::Scalar(230, 235, 238), cv::LINE_AA);
    return photo;
}

// A JPEG of `picture` with an EXIF block that holds only the orientation.
void WriteJpegWithOrientation(const std::string& path, const cv::Mat& picture, int orientation) {
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    // Reads the big-endian length of the segment that starts at byte 2. The length counts its own
    // two bytes, so 4 + length is the offset just past that segment.
    const std::size_t app0End = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::vector<uchar> exif = {0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0,
                                     'M',  'M',  0, 0x2A, 0,   0,   0,   8,   0, 1,
                                     0x01, 0x12, 0, 3,    0,   0,   0,   1,   0, uchar(orientation),
                                     0,    0,    0, 0,    0,   0};
    // The block goes in right after that first segment, and the rest of the encoded picture stays
    // as it was.
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(app0End), exif.begin(), exif.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

// One snapshot of the corrector's state, compared across undo and redo. The defaulted == compares
// all four fields.
struct Work {
    std::array<TPoint, 4> points;
    std::int32_t pickIndex;
    cv::Size current;
    bool result;

    friend bool operator==(const Work&, const Work&) = default;
};

// Lets GoogleTest print a Work in its failure messages. It prints PickIndex + 1 as the number of
// picks.
void PrintTo(const Work& w, std::ostream* out) {
    *out << "picks " << w.pickIndex + 1 << ":";
    for (const TPoint& p : w.points)
        *out << " (" << p.x << ", " << p.y << ")";
    *out << " picture " << w.current.width << "x" << w.current.height
         << (w.result ? " result" : " source");
}

} // namespace

class Desk : public Window {
  protected:
    // With the index clamped, a press past the fourth gives the same Work as before it, so it is
    // never taken for a step.
    Work Now() const {
        const Corrector& core = form->Core();
        // Presses beyond the fourth count, but pick nothing.
        return {core.PickedPoints(), std::min(core.PickIndex(), 3), core.CurrentImage().size(),
                core.HoldsResult()};
    }
    // The keys go to the whole window, so they reach its shortcuts whichever control has focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.get(), static_cast<Qt::Key>(key), modifiers);
    }
};

TEST_F(Desk, UndoAndRedoGoThroughPicksDragsDetectionsTurnsClearingAndCorrections) {
    const std::array<cv::Point, 4> sheet{cv::Point{60, 40}, cv::Point{300, 30}, cv::Point{320, 230},
                                         cv::Point{50, 250}};
    Load(Write("sheet.png", Sheet({380, 280}, sheet)));
    // Activates the window and lets the events run, so that it is active when shortcuts are sent.
    form->activateWindow();
    QApplication::processEvents();
    // Every state reached so far, starting with the one after the load. Undo must revisit them in
    // reverse, and redo in order.
    std::vector<Work> states{Now()};
    // Checks that the step changed the state, then records the new state as one more undo step.
    const auto did = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NE(Now(), states.back()) << "changed nothing";
        states.push_back(Now());
    };
    for (const QPoint& p : {QPoint{20, 20}, QPoint{200, 24}, QPoint{190, 140}, QPoint{30, 150}}) {
        Press(p);
        did("pick");
    }
    Press({300, 250}); // a fifth press is no step
    EXPECT_EQ(Now().points, states.back().points);
    // Dragging the third handle is one step.
    Drag(form->Overlay1.Handles()[2].toPoint(), {250, 200});
    did("drag");
    form->Button8.click();
    did("clear");
    EXPECT_EQ(form->Core().PickIndex(), -1);
    EXPECT_TRUE(form->Overlay1.Handles().empty());
    form->Button7.click();
    did("detect");
    // Ctrl+] turns the picture right, which is also a step.
    Key(Qt::Key_BracketRight, Qt::ControlModifier);
    did("turn right");
    form->Button1.click();
    did("correct");
    ASSERT_TRUE(form->ShowsResult());

    // Starting next to `from`, performs one step per recorded state and moves by `by` until it
    // leaves the list. After each step it checks the state and whether the view shows a result.
    // For a source view it also checks the handle count: pickIndex + 1, clamped to 0..4.
    const auto walk = [&](const char* what, auto step, int from, int by) {
        SCOPED_TRACE(what);
        for (int k = from + by; k >= 0 && k < int(states.size()); k += by) {
            step();
            EXPECT_EQ(Now(), states[std::size_t(k)]) << "state " << k;
            // The view shows what the state holds: a result, or the source
            // with its corners.
            EXPECT_EQ(form->ShowsResult(), states[std::size_t(k)].result);
            if (!states[std::size_t(k)].result) {
                EXPECT_EQ(form->Overlay1.Handles().size(),
                          std::size_t(std::clamp(states[std::size_t(k)].pickIndex + 1, 0, 4)));
            }
        }
    };
    const int last = int(states.size()) - 1;
    walk(
        "undo to the load, by button and by Ctrl+Z",
        [&, n = 0]() mutable {
            if (n++ % 2)
                form->Button9.click();
            else
                Key(Qt::Key_Z, Qt::ControlModifier);
        },
        last, -1);
    // Back at the load, there is nothing left to undo.
    EXPECT_FALSE(form->Button9.isEnabled());
    walk(
        "redo to the end, by Ctrl+Shift+Z, Ctrl+Y and the button",
        [&, n = 0]() mutable {
            // Cycles through the three ways to redo: Ctrl+Shift+Z, Ctrl+Y, then the redo button.
            switch (n++ % 3) {
            case 0:
                Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case 1:
                Key(Qt::Key_Y, Qt::ControlModifier);
                break;
            default:
                form->Button10.click();
            }
        },
        0, 1);
    EXPECT_FALSE(form->Button10.isEnabled());
    {
        SCOPED_TRACE("Esc clears, also from the zoom box; a load starts the history afresh");
        // T switches the view back to the source. Esc pressed in the zoom box then still clears
        // the picks.
        Key(Qt::Key_T);
        EXPECT_FALSE(form->ShowsResult());
        form->Edit1.setFocus();
        QTest::keyClick(&form->Edit1, Qt::Key_Escape);
        EXPECT_EQ(form->Core().PickIndex(), -1);
        Load(Write("other.png", Numbered(100, 80)));
        // A new load empties the undo history in both directions.
        EXPECT_FALSE(form->UndoStack1.canUndo());
        EXPECT_FALSE(form->UndoStack1.canRedo());
    }
}

TEST_F(Desk, ALoadThatFailsKeepsThePictureItsCornersAndItsResultAndSaysWhichFileAndWhy) {
    Load(Write("picture.png", Numbered(300, 200)));
    for (const QPoint& p : {QPoint{20, 20}, QPoint{250, 24}, QPoint{240, 180}, QPoint{24, 170}})
        Press(p);
    form->Button1.click();
    ASSERT_TRUE(form->Core().HoldsResult());
    const cv::Mat result = form->Core().CurrentImage();
    // The state the failed loads must leave untouched, result included.
    const Work before{form->Core().PickedPoints(), form->Core().PickIndex(), result.size(), true};
    const cv::Mat shown = Surface();

    std::ofstream(files.File("notes.txt")) << "no picture";
    std::ofstream(files.File("locked.png")) << "unreadable";
    // Mode 0 removes every permission, so the file cannot be opened unless the process runs as
    // root.
    chmod(files.File("locked.png").c_str(), 0);
    const bool root = geteuid() == 0; // reads whatever the permissions say
    // A 50 x 40 picture, 2000 pixels, which is over the 1000-pixel limit set just below.
    cv::imwrite(files.File("large.png"), cv::Mat(40, 50, CV_8UC3, cv::Scalar::all(9)));
    const struct {
        const char* what;
        std::string path;
        const char* says;
    } cases[] = {
        {"a text file", files.File("notes.txt"), "不是可以读取的图像"},
        {"no such file", files.File("missing.png"), "找不到文件"},
        {"a folder", files.Path().string(), "是一个文件夹"},
        {"no permission", files.File("locked.png"), root ? "不是可以读取的图像" : "没有读取"},
        {"too large", files.File("large.png"), "太大"},
    };
    // The limit is set before the loop and set again at the end of each pass. Only the "too large"
    // case keeps it while loading; every other case removes it first, so it is judged by its own
    // cause alone.
    setenv("ZARQUENT_MAX_PIXELS", "1000", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that each failing load must show exactly one message box.
        script->boxes.clear();
        if (std::string(c.what) != "too large")
            unsetenv("ZARQUENT_MAX_PIXELS");
        Load(c.path);
        ASSERT_EQ(script->boxes.size(), 1u);
        const QString text = script->boxes[0].text;
        // The message must name the file, by its short name, as well as the cause.
        EXPECT_TRUE(text.contains(ShortName(c.path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_EQ((Work{form->Core().PickedPoints(), form->Core().PickIndex(),
                        form->Core().CurrentImage().size(), form->Core().HoldsResult()}),
                  before);
        // The same pixel buffer: the result itself is kept, not replaced by a reloaded copy.
        EXPECT_EQ(form->Core().CurrentImage().data, result.data);
        EXPECT_TRUE(form->ShowsResult());
        EXPECT_TRUE(SameImage(Surface(), shown));
        setenv("ZARQUENT_MAX_PIXELS", "1000", 1);
    }
    unsetenv("ZARQUENT_MAX_PIXELS");
}

TEST_F(Desk, RingsBeyondThePictureStayWithinTheScrollBarsAndCanBeDraggedBackIn) {
    Load(Write("picture.png", Numbered(200, 150)));
    // The fourth corner beyond the picture's bottom right.
    for (const QPoint& p : {QPoint{20, 20}, QPoint{180, 24}, QPoint{380, 290}, QPoint{24, 130}})
        Press(p);
    // Turned right, that corner lies left of the canvas's origin:
    // (380, 290) on a 200 x 150 picture goes to (150 - 1 - 290, 380).
    form->Button13.click();
    ASSERT_EQ(form->Core().PickedPoints()[2], (TPoint{-141, 380}));
    TPaintBox& area = form->PaintBox1;
    // The scroll range must reach past the ring by the handle's reach plus the margin, on the left
    // (-141) and at the bottom (380).
    const int room = int(TForm1::HandleReach) + TForm1::RingMargin;
    EXPECT_LE(area.HorzScrollBar1.minimum(), -141 - room);
    EXPECT_GE(area.VertScrollBar1.maximum() + area.ViewportSize().height(), 380 + room);
    // Scrolling to the left and bottom ends brings the ring beyond the picture into view.
    area.ScrollTo({area.HorzScrollBar1.minimum(), area.VertScrollBar1.maximum()});
    const QPointF ring = form->Overlay1.Handles()[2];
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(area.ViewportSize())).contains(ring))
        << ring.x() << ", " << ring.y();
    {
        SCOPED_TRACE("carried back onto the picture in one drag, the view scrolling with it");
        Press(ring.toPoint());
        // Beyond the top right corner of the view, until it has scrolled there.
        const QPoint beyond(area.ViewportSize().width() + 40, -40);
        // Each move past the top right of the view, with the button held, scrolls further. The
        // loop stops once the view reaches the right and top ends, or after 40 moves.
        for (int k = 0; k < 40 && area.ScrollOffset() != QPoint(area.HorzScrollBar1.maximum(),
                                                                area.VertScrollBar1.minimum());
             ++k)
            Mouse(QEvent::MouseMove, beyond, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(area.ScrollOffset().y(), area.VertScrollBar1.minimum());
        // The viewport point over canvas (60, 150) at the current scroll.
        const QPoint on = QPoint(60, 150) - area.ScrollOffset();
        Mouse(QEvent::MouseMove, on, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(area.ScrollOffset(), QPoint(60, 150) - on)
            << "the canvas stays under the pointer";
        Release(on);
        const TPoint moved = form->Core().PickedPoints()[2];
        EXPECT_NEAR(moved.x, 60, 1);
        EXPECT_NEAR(moved.y, 150, 1);
        // With the corner back on the picture, the horizontal range no longer goes below zero.
        EXPECT_GE(area.HorzScrollBar1.minimum(), 0) << "no room left of the picture is needed";
    }
}

TEST_F(Desk, TheResultShowsWholeWithItsZoomAndTheSwitchGoesBackToTheSource) {
    Load(Write("picture.png", Numbered(500, 420)));
    Zoom("50");
    for (const QPoint& p : {QPoint{5, 5}, QPoint{245, 5}, QPoint{245, 205}, QPoint{5, 205}})
        Press(p);
    form->Button1.click();
    const cv::Mat result = form->Core().CurrentImage();
    ASSERT_EQ(result.size(), cv::Size(490, 410));
    // Larger than the 400 x 300 area: shown at the largest zoom at which it fits.
    const int fitted = FitPercentage(QSize(490, 410), QSize(AreaWidth, AreaHeight));
    EXPECT_EQ(form->ViewZoom(), fitted);
    EXPECT_EQ(form->Edit1.text(), QString::number(fitted));
    // The picture is drawn at its size times fitted / 100, each side rounded to the nearest pixel.
    EXPECT_EQ(form->PaintBox1.PictureRect().size(),
              QSize(int(std::nearbyint(490 * fitted / 100.0)),
                    int(std::nearbyint(410 * fitted / 100.0))));
    EXPECT_TRUE(form->PaintBox1.HorzScrollBar1.isHidden());
    {
        SCOPED_TRACE("the loupe names the result's pixels and shows them");
        Hover({100, 80});
        ASSERT_TRUE(form->Overlay1.CurrentLoupe().has_value());
        // The loupe names the result's pixel as the hover point times 100 / fitted, rounded.
        const int x = int(std::nearbyint(100 * 100.0 / fitted)),
                  y = int(std::nearbyint(80 * 100.0 / fitted));
        EXPECT_EQ(form->Overlay1.CurrentLoupe()->caption, QStringLiteral("%1, %2").arg(x).arg(y));
        const QImage& pixels = form->Overlay1.CurrentLoupe()->pixels;
        const cv::Vec3b middle = result.at<cv::Vec3b>(y, x);
        // The middle loupe pixel sits at (reach, reach). The expected colour swaps the BGR
        // channels into RGB.
        EXPECT_EQ(pixels.pixelColor(TPickOverlay::LoupeReach, TPickOverlay::LoupeReach),
                  QColor(middle[2], middle[1], middle[0]));
    }
    {
        SCOPED_TRACE("T: the source at its zoom with its corners, and back");
        // The switch shows the source at its own 50% zoom with its four handles. Switching back
        // shows the result at the fitted zoom again.
        form->Button11.click();
        EXPECT_FALSE(form->ShowsResult());
        EXPECT_EQ(form->ViewZoom(), 50);
        EXPECT_EQ(form->Edit1.text(), "50");
        EXPECT_EQ(form->Overlay1.Handles().size(), 4u);
        form->Button11.click();
        EXPECT_TRUE(form->ShowsResult());
        EXPECT_EQ(form->ViewZoom(), fitted);
    }
    {
        SCOPED_TRACE("fitting fits what is shown");
        // Fitting while the result shows keeps the result, at the same zoom and with the same
        // pixel buffer.
        form->Button6.click();
        EXPECT_TRUE(form->ShowsResult());
        EXPECT_EQ(form->ViewZoom(), fitted);
        EXPECT_EQ(form->Core().CurrentImage().data, result.data);
    }
    {
        SCOPED_TRACE("a result not saved is asked about on closing; a saved one is not");
        QCloseEvent close;
        // Closing is refused while the result is unsaved, and exactly one question is asked.
        QApplication::sendEvent(form.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        ASSERT_EQ(script->questions.size(), 1u);
        // The scripted save dialog answers with this path, so the save below writes result.png.
        script->answers.push_back(files.File("result.png"));
        form->Button3.click();
        EXPECT_EQ(Hint(), QStringLiteral("已保存：result.png"));
        QCloseEvent again;
        QApplication::sendEvent(form.get(), &again);
        EXPECT_TRUE(again.isAccepted());
        // Once saved, closing is accepted without a second question.
        EXPECT_EQ(script->questions.size(), 1u);
    }
}

TEST_F(Desk, APhotoStoredSidewaysIsPickedUprightAsScanReadsIt) {
    // The sheet stands upright; the file holds it turned a quarter
    // anticlockwise, with orientation 6 saying to turn it back clockwise.
    const cv::Mat upright = Sheet({300, 380}, {cv::Point{40, 50}, cv::Point{250, 35},
                                               cv::Point{270, 340}, cv::Point{30, 330}});
    cv::Mat stored;
    cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    const std::string path = files.File("sideways.jpg");
    WriteJpegWithOrientation(path, stored, 6);
    // The orientation reads back as written, so the file's EXIF block is in effect.
    ASSERT_EQ(ExifOrientation(path), 6);

    Load(path);
    // The loaded picture has the upright sheet's size, so it was turned on loading.
    EXPECT_EQ(form->Core().CurrentImage().size(), upright.size());
    form->Button7.click();
    ASSERT_TRUE(script->boxes.empty());

    // What `scan` works on: a Corrector that turns sources upright.
    SilentView view;
    TempDir folder;
    CorrectorOptions options;
    options.upright = true;
    Corrector scan(view, folder.Path(), options);
    scan.LoadSource(path);
    ASSERT_EQ(scan.PickOutline(SheetFinder(), Outcome::NoSheet), Outcome::Done);
    EXPECT_EQ(form->Core().PickedPoints(), scan.PickedPoints());
    const std::array<TPoint, 4> drawn{TPoint{40, 50}, TPoint{250, 35}, TPoint{270, 340},
                                      TPoint{30, 330}};
    // Each corner found lies within 4 pixels of where the sheet was drawn.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(form->Core().PickedPoints()[k].x, drawn[k].x, 4) << k;
        EXPECT_NEAR(form->Core().PickedPoints()[k].y, drawn[k].y, 4) << k;
    }
    {
        SCOPED_TRACE("turned left and right again, the corners come back");
        const std::array<TPoint, 4> picked = form->Core().PickedPoints();
        // Turning left makes the 300-wide picture 300 tall, and a pick (x, y) becomes (y, 300 - 1
        // - x). Turning right again restores the picks exactly.
        form->Button12.click();
        EXPECT_EQ(form->Core().CurrentImage().size(), cv::Size(380, 300));
        EXPECT_EQ(form->Core().PickedPoints()[0], (TPoint{picked[0].y, 300 - 1 - picked[0].x}));
        form->Button13.click();
        EXPECT_EQ(form->Core().PickedPoints(), picked);
    }
}

TEST(EdgeSnap, MovesADraggedSideOrCornerOntoANearbyEdgeAndLeavesPlainAreasAlone) {
    cv::Mat picture(400, 500, CV_8UC3, cv::Scalar(40, 40, 40));
    cv::rectangle(picture, cv::Rect(100, 80, 300, 240), cv::Scalar(230, 230, 230), cv::FILLED);
    EdgeSnap snap;
    snap.Prepare(picture);
    snap.Finish();
    ASSERT_TRUE(snap.Ready());
    // The top edge lies between rows 79 and 80; a side drawn 5 pixels below
    // it, from left to right, has its normal pointing down.
    const double shift = snap.SnapSide({120, 85}, {380, 85}, 8);
    // The side shifts by about -5.5, landing near 79.5, halfway between the dark and light rows.
    EXPECT_NEAR(85 + shift, 79.5, 1.0);
    // With a reach of 2, the edge 5.5 pixels away is out of reach, and the shift is 0.
    EXPECT_EQ(snap.SnapSide({120, 85}, {380, 85}, 2), 0) << "beyond reach";
    EXPECT_EQ(snap.SnapSide({150, 200}, {350, 200}, 8), 0) << "plain paper";
    // The corner is moved with its two neighbours given, and it lands near (99.5, 79.5), the
    // rectangle's top-left where its two edges meet.
    const PointF corner = snap.SnapCorner({104, 84}, {399, 80}, {100, 319}, 8);
    EXPECT_NEAR(corner.x, 99.5, 1.0);
    EXPECT_NEAR(corner.y, 79.5, 1.0);
    // A corner inside plain paper comes back unchanged.
    EXPECT_EQ(snap.SnapCorner({250, 200}, {300, 150}, {200, 250}, 8), (PointF{250, 200}));
}

TEST(UserTexts, TheErrorsOfTheZoomBoxAndOfTheSystemAreSaidInChinese) {
    using What = FileError::What;
    // Each case throws one error, and the text shown for it must match exactly. Page numbers are
    // shown from 1, so page index 1 reads 第2页, and a path is shown by its file name only.
    const struct {
        std::function<void()> raise;
        const char* chinese;
    } cases[] = {
        {[] { throw ConvertError("75f"); }, "“75f”不是有效的数字，请输入缩放百分比。"},
        {[] { throw ConvertError(" "); }, "请输入缩放百分比（一个数字）。"},
        {[] { throw ZeroDivideError(); }, "缩放百分比不能为 0。"},
        {[] { throw InvalidOpError(); }, "数值太大或无效，无法换算为像素坐标。"},
        {[] { throw UndecodableSourceError("a.png"); }, "无法解码图像“a.png”。"},
        {[] { throw SaveError({What::ReadOnly, "/x/a.png"}); }, "无法保存文件“/x/a.png”：文件是只读的"},
        {[] { throw SaveError({What::UnknownFormat, "a.xyz", 0, ".xyz"}); },
         "无法保存文件“a.xyz”：不支持扩展名“.xyz”的图像格式"},
        {[] { throw SaveError({What::System, "a.png", ENOSPC}); }, "无法保存文件“a.png”：磁盘空间不足"},
        {[] { throw SaveError({What::System, "a.png", EROFS}); }, "无法保存文件“a.png”：文件系统是只读的"},
        {[] { throw PageFailedError(PageFailure::NoCorners(1, "/x/b.jpg")); },
         "第2页（b.jpg）：还没有纸张的四个角"},
        {[] {
             throw PageFailedError(PageFailure::Declined(0, "a.jpg", Outcome::CornersDegenerate));
         },
         "第1页（a.jpg）：有两个角重合或三个角在一条直线上，无法校正。"},
        {[] {
             throw PageFailedError(
                 PageFailure::Unreadable(2, "c.png", {FileError::What::NotAPicture, "c.png"}));
         },
         "第3页（c.png）：无法将该文件读取为图像。"},
        {[] { throw MissingOcrLanguageError("chi_sim is not installed", {"chi_sim", "eng"}); },
         "没有安装文字识别的语言数据：请安装软件包 tesseract-ocr-chi-sim、tesseract-ocr-eng"},
        {[] { throw MissingOcrLanguageError("osd is not installed", {"osd"}); },
         "没有安装判断文字方向的数据：请安装软件包 tesseract-ocr-osd"},
        {[] { throw PageFailedError(PageFailure::TooLong(3, "d.jpg", {2460, 3300}, 1)); },
         "第4页（d.jpg）：页面太长：2460 × 3300 像素按 1 dpi 超过 PDF 阅读器能接受的 200 英寸；"
         "请把“纸张”选为 A4 或 Letter"},
        {[] { throw PageTooLongError({2460, 3300}, 1); },
         "页面太长：2460 × 3300 像素按 1 dpi 超过 PDF 阅读器能接受的 200 英寸；请把“纸张”选为 A4 或 Letter"},
        {[] { throw std::runtime_error("第2页：一句中文"); }, "操作未能完成：程序内部出错。"},
        {[] { throw std::invalid_argument("bad things happened"); }, "操作未能完成：程序内部出错。"},
    };
    // If a case throws nothing, the test fails rather than passing silently.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chinese);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& error) {
            EXPECT_EQ(ChineseErrorText(error), QString::fromUtf8(c.chinese));
        }
    }
    // A cause the window has no words for is the system's own.
    const SaveError unknown({What::System, "a.png", EFBIG});
    // For a cause with no Chinese wording of its own, the system's strerror text follows the
    // common prefix.
    EXPECT_EQ(ChineseErrorText(unknown),
              QStringLiteral("无法保存文件“a.png”：") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    // For these three causes, the wording after the prefix is the one SystemCause gives.
    for (const int error : {ENOSPC, EACCES, EROFS}) {
        const SaveError failed({What::System, "a.png", error});
        EXPECT_EQ(ChineseErrorText(failed), QStringLiteral("无法保存文件“a.png”：") + SystemCause(error));
    }
}

TEST_F(Desk, TheWindowFirstHoldsItsWholeToolbarAndThenComesBackAsItWasClosed) {
    TForm1 fresh(std::make_unique<ScriptedDialogs>(), work.Path());
    // On a window just made, every direct child of the toolbar ends within ToolbarWidth.
    for (const QWidget* control : fresh.Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_LE(control->geometry().right(), fresh.ToolbarWidth())
            << control->objectName().toStdString();
    // The first time, no place is stored: the window is as wide as the toolbar, unless the screen
    // is narrower, and no taller than the screen.
    EXPECT_FALSE(fresh.PlaceOnScreen());
    const QRect available = fresh.screen()->availableGeometry();
    EXPECT_EQ(fresh.width(), std::min(fresh.ToolbarWidth(), available.width()));
    EXPECT_LE(fresh.height(), available.height());

    fresh.show();
    // The size given before closing is the size the next window on the same work folder comes back
    // with.
    fresh.resize(820, 510);
    QApplication::processEvents();
    QCloseEvent close;
    QApplication::sendEvent(&fresh, &close);
    EXPECT_TRUE(close.isAccepted()) << "nothing unsaved, nothing asked";
    TForm1 again(std::make_unique<ScriptedDialogs>(), work.Path());
    EXPECT_TRUE(again.PlaceOnScreen());
    EXPECT_EQ(again.size(), QSize(820, 510));
}

TEST_F(Desk, OnAShrunkenViewTheLoupeShowsThePicturesOwnPixelsAndTheCornerBeingMoved) {
    const cv::Mat picture = Numbered(500, 420);
    Load(Write("picture.png", picture));
    Zoom("25");
    // At 25%, (61, 40) maps to source pixel (244, 160).
    Hover({61, 40});
    ASSERT_TRUE(form->Overlay1.CurrentLoupe().has_value());
    constexpr int reach = TPickOverlay::LoupeReach;
    {
        SCOPED_TRACE("every pixel of the picture round the pointer, not every fourth");
        const QImage& pixels = form->Overlay1.CurrentLoupe()->pixels;
        // The loupe shows the picture's own neighbouring pixels, one loupe pixel per source pixel,
        // around (244, 160), not the shrunken view's.
        for (const QPoint& d : {QPoint(0, 0), QPoint(1, 0), QPoint(-3, 2), QPoint(reach, -reach)}) {
            const cv::Vec3b p = picture.at<cv::Vec3b>(160 + d.y(), 244 + d.x());
            EXPECT_EQ(pixels.pixelColor(QPoint(reach, reach) + d), QColor(p[2], p[1], p[0]))
                << d.x() << ", " << d.y();
        }
        EXPECT_EQ(form->Overlay1.CurrentLoupe()->caption, "244, 160");
    }
    for (const QPoint& p : {QPoint{10, 10}, QPoint{110, 12}, QPoint{112, 95}, QPoint{8, 90}})
        Press(p);
    // Presses on the third handle and moves it to canvas (100, 80), keeping the button held.
    Press(form->Overlay1.Handles()[2].toPoint());
    Mouse(QEvent::MouseMove, {100, 80}, Qt::NoButton, Qt::LeftButton);
    const auto& loupe = form->Overlay1.CurrentLoupe();
    ASSERT_TRUE(loupe.has_value());
    // While a corner is dragged, the loupe draws the two sides that meet at it.
    ASSERT_EQ(loupe->sides.size(), 2u);
    for (const QLineF& side : loupe->sides) {
        // From the moved corner, in the loupe's middle, towards its neighbours
        // (four picture pixels per canvas pixel).
        EXPECT_NEAR(side.p1().x(), reach, 0.5);
        EXPECT_NEAR(side.p1().y(), reach, 0.5);
    }
    // Next in corner order the bottom-left, then back to the top-right.
    EXPECT_NEAR(loupe->sides[0].p2().x(), reach + (8 - 100) * 4, 0.5);
    EXPECT_NEAR(loupe->sides[0].p2().y(), reach + (90 - 80) * 4, 0.5);
    EXPECT_NEAR(loupe->sides[1].p2().x(), reach + (110 - 100) * 4, 0.5);
    EXPECT_NEAR(loupe->sides[1].p2().y(), reach + (12 - 80) * 4, 0.5);
    Release({100, 80});
}

TEST(EdgeSnap, OnRealPhotosSidesAndCornersDraggedNearThePapersEdgesSnapOntoTheMarks) {
    const std::string folder = ZARQUENT_TEST_DATA "/sheet/photos/";
    std::ifstream cases(folder + "cases.tsv");
    std::string line;
    // Each line after the header holds a file name and then the marked corners as four x, y pairs.
    std::getline(cases, line); // the header
    int sides = 0, snapped = 0, corners = 0, cornersSnapped = 0;
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        std::string file;
        std::array<double, 8> c{};
        fields >> file;
        for (double& v : c)
            fields >> v;
        const cv::Mat photo = DecodeFile(folder + file);
        ASSERT_FALSE(photo.empty()) << file;
        EdgeSnap snap;
        snap.Prepare(photo);
        snap.Finish();
        for (int k = 0; k < 4; ++k) {
            // The quarter of each side next to its first corner: the marks are
            // corners, and sides bow between them.
            const PointF a{c[2 * k], c[2 * k + 1]};
            const PointF end{c[(2 * k + 2) % 8], c[(2 * k + 3) % 8]};
            const PointF b{a.x + (end.x - a.x) / 4, a.y + (end.y - a.y) / 4};
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // The unit normal to the side, turned a quarter from its direction.
            const PointF normal{-(b.y - a.y) / length, (b.x - a.x) / length};
            // The side is put 5 pixels to either side of the mark, along the normal.
            for (const double off : {-5.0, 5.0}) {
                SCOPED_TRACE(file + " side " + std::to_string(k) + " off " + std::to_string(off));
                const PointF p{a.x + normal.x * off, a.y + normal.y * off};
                const PointF q{b.x + normal.x * off, b.y + normal.y * off};
                const double shift = snap.SnapSide(p, q, 8);
                ++sides;
                // Within three pixels of the marked side, along the normal:
                // a mark and the strongest gradient of an edge with a
                // shadow along it may stand that far apart.
                if (std::abs(off + shift) <= 3)
                    ++snapped;
            }
            // The corner, put a little off diagonally, between its two
            // neighbours as marked.
            const PointF previous{c[(2 * k + 6) % 8], c[(2 * k + 7) % 8]};
            for (const PointF off : {PointF{4, 4}, PointF{-4, 3}, PointF{3, -4}}) {
                const PointF moved = snap.SnapCorner({a.x + off.x, a.y + off.y}, previous, end, 8);
                ++corners;
                if (std::hypot(moved.x - a.x, moved.y - a.y) <= 3)
                    ++cornersSnapped;
            }
        }
    }
    // Ensures the data file yielded cases, so the ratios below cannot pass on nothing.
    ASSERT_GT(sides, 0);
    // Integer division: at least three quarters of the corners must snap to within 3 pixels.
    EXPECT_GE(cornersSnapped, corners * 3 / 4) << cornersSnapped << " of " << corners;
    // Some sides show no edge that stands out within reach (a hand over the
    // paper, low contrast) and stay where they were put.
    EXPECT_GE(snapped, sides * 4 / 5) << snapped << " of " << sides;
}

TEST_F(Desk, InAWindowNarrowerThanTheToolbarTheCommandsCutOffAreInTheMenuOfTheLastButton) {
    // The last button shows only when the window is too narrow for the whole toolbar.
    ASSERT_TRUE(form->Button14.isVisible()) << "the test window is narrower than the toolbar";
    Load(Write("picture.png", Numbered(200, 150)));
    Press({20, 20});
    // Nothing shows cut in half: what does not fit whole is not shown.
    for (const QWidget* control : form->Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Every other visible control must end left of the last button, so no control shows cut in
        // half.
        if (control->isVisible() && control != &form->Label5 && control != &form->Button14) {
            EXPECT_LT(control->geometry().right(), form->Button14.x())
                << control->objectName().toStdString();
        }
    }
    // Emitting aboutToShow has the menu fill itself with the commands that are cut off.
    emit form->PopupMenu1.aboutToShow();
    QStringList offered;
    for (const QAction* action : form->PopupMenu1.actions())
        offered << action->text();
    // The test window is 400 wide: from the save on, the toolbar is cut off,
    // and what is offered is in the toolbar's order, the choices as menus.
    EXPECT_EQ(offered, (QStringList{"保存文件", "缩放", "下载更多免费软件", "联系作者定做软件",
                                    "智能检测", "添加页面", "导出PDF", "增强", "纸张", "真实比例",
                                    "展平", "识别文字", "自动转正", "适合窗口", "撤销", "重做",
                                    "原图/结果", "清除角点",
                                    "向左旋转", "向右旋转", "放大镜"}));
    // Finds the menu entry whose text matches the caption exactly, or gives null.
    const auto offer = [&](const char* caption) {
        for (QAction* action : form->PopupMenu1.actions()) {
            if (action->text() == QString::fromUtf8(caption))
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    // A menu entry does the same work as its control: the picks are cleared, and the loupe switch
    // turns off.
    offer("清除角点")->trigger();
    EXPECT_EQ(form->Core().PickIndex(), -1) << "清除角点 did its work";
    offer("放大镜")->trigger();
    EXPECT_FALSE(form->CheckBox2.isChecked());
    // A choice cut off is a menu of its items.
    const QMenu* filters = offer("增强")->menu();
    ASSERT_NE(filters, nullptr);
    filters->actions()[3]->trigger();
    EXPECT_EQ(form->ComboBox1.currentText(), "黑白");
    EXPECT_TRUE(filters->actions()[3]->isChecked());
    form->ComboBox1.setCurrentIndex(0); // remembered: back as the next test expects it

    // At the full toolbar width, nothing is cut off, so the last button hides.
    form->resize(form->ToolbarWidth(), form->MenuHeight() + 41 + AreaHeight);
    QApplication::processEvents();
    EXPECT_FALSE(form->Button14.isVisible()) << "nothing is cut off";
}

TEST_F(Desk, EveryCommandIsInTheMenuBarWithItsKeysAndOneActionServesControlMenuAndShortcut) {
    QStringList menus;
    std::map<QString, const QAction*> commands;
    // Collects the top-level menus in order, and every command under them by its text, leaving out
    // separators.
    for (const QAction* menu : form->MainMenu1.actions()) {
        menus << menu->text();
        for (const QAction* action : menu->menu()->actions()) {
            if (!action->isSeparator())
                commands[action->text()] = action;
        }
    }
    EXPECT_EQ(menus, (QStringList{"文件", "编辑", "视图", "页面", "帮助"}));
    EXPECT_EQ(form->MainMenu1.actions()[0]->menu()->actions().back()->text(), "退出");
    EXPECT_EQ(commands.at("退出")->shortcut(), QKeySequence("Ctrl+Q"));
    for (const QWidget* control : form->Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QAction* action = form->ActionOf(*control);
        const bool choice = control == &form->ComboBox1 || control == &form->ComboBox2;
        // The combo boxes, labels, the zoom box and the two listed buttons may have no action of
        // their own. Every other control must have one.
        if (!action && (choice || qobject_cast<const QLabel*>(control) || control == &form->Edit1 ||
                        control == &form->Button14 || control == &form->Button17))
            continue;
        ASSERT_NE(action, nullptr) << control->objectName().toStdString();
        // Its action's text is found in exactly one menu, and it shares the control's tooltip.
        EXPECT_EQ(commands.count(action->text()), 1u) << "in a menu: " << action->text().toStdString();
        EXPECT_EQ(control->toolTip(), action->toolTip());
    }
    // Its enabled state is the control's.
    form->ActionOf(form->Button7)->setEnabled(false);
    EXPECT_FALSE(form->Button7.isEnabled());
    form->ActionOf(form->Button7)->setEnabled(true);
    EXPECT_TRUE(form->Button7.isEnabled());

    // 退出 asks as closing does: a result not saved is not lost unasked.
    const std::string photo = Write("sheet.png", Sheet({300, 240}, {{{40, 30}, {260, 36}, {256, 210}, {44, 204}}}));
    Load(photo);
    form->Button7.click();
    form->Button1.click();
    ASSERT_TRUE(form->ShowsResult());
    // The scripted reply to the unsaved-result question declines, which cancels the close.
    script->replies.push_back(false);
    // The map holds const pointers, so the cast is needed to trigger the action.
    const_cast<QAction*>(commands.at("退出"))->trigger();
    EXPECT_EQ(script->questions.size(), 1u);
    EXPECT_TRUE(form->isVisible()) << "取消 keeps the window";
}
