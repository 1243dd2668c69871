/*
 * Tests the TForm1 window on a 200 x 120 image area by clicking its buttons and sending mouse
 * events, with every dialog answered and recorded by ScriptedDialogs. After each step the area's
 * surface is copied into a blue-green-red Mat and checked pixel by pixel: the frame's colour and
 * width along the edges, the picture drawn from the origin at a whole zoom factor, red pick marks,
 * and the boxes the script wrote down. Each test gets a new window and a fresh 50 x 30 Fixture
 * PNG.
 */
#include "ui/Unit1.h"

#include "tests/support/ImageCompare.h"
#include "core/Messages.h"
#include "tests/ui/ScriptedDialogs.h"
#include "tests/ui/SurfaceMat.h"
#include "tests/ui/WindowFixture.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int AreaWidth = 200;
constexpr int AreaHeight = 120;

// A small picture whose every pixel differs from its neighbours and from the
// black, red and white of the pen and the grey of the background.
cv::Mat Fixture() {
    // Blue runs 10..206 with x and green 20..223 with y, in steps of 4 and 7, and red stays within
    // 30..129, so no channel reaches 0 or 255 and neighbouring pixels always differ; (0, 0) is
    // (10, 20, 30).
    cv::Mat picture(30, 50, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            picture.at<cv::Vec3b>(y, x) = {static_cast<uchar>(10 + 4 * x),
                                           static_cast<uchar>(20 + 7 * y),
                                           static_cast<uchar>(30 + (3 * x + 5 * y) % 100)};
        }
    }
    return picture;
}

class Form : public testing::Test {
  protected:
    // Members are built in the order declared, so work and script exist before ShownForm runs, and
    // form, declared last, is destroyed before the temporary folders.
    Form() : form(ShownForm(work, script, AreaWidth, AreaHeight)) {
        fixturePath = files.File("fixture.png");
        cv::imwrite(fixturePath, Fixture());
    }

    // Each call copies the surface anew, so a Mat kept from an earlier call stays as it was.
    cv::Mat Surface() { return SurfaceMat(form->PaintBox1.Surface()); }
    cv::Vec3b At(int x, int y) { return Surface().at<cv::Vec3b>(y, x); }
    cv::Vec3b Background() { return Bgr(form->PaintBox1.Background()); }

    void Press(QWidget& widget, QPoint at, Qt::MouseButton button,
               QEvent::Type type = QEvent::MouseButtonPress,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, button,
                          modifiers);
        QApplication::sendEvent(&widget, &event);
    }
    void Click(QWidget& widget) {
        Press(widget, {2, 2}, Qt::LeftButton);
        Press(widget, {2, 2}, Qt::LeftButton, QEvent::MouseButtonRelease);
    }
    // The queued answer is what RunFileDialog hands back when Button2 opens its dialog.
    void Load(const std::string& path) {
        script->answers.push_back(path);
        form->Button2.click();
    }

    // The frame along the area's edges, as wide as the pen that drew it.
    void ExpectFrame(const cv::Vec3b& colour, int width) {
        const cv::Mat surface = Surface();
        // Far from the origin, clear of the pictures that these tests show.
        const int x = AreaWidth - 5, y = AreaHeight - 5;
        // For width 2, columns 199 and 198 on the right and rows 0 and 1 at the top must have the
        // pen colour, and column 2 and row 2 the background.
        for (int k = 0; k < width; ++k) {
            EXPECT_EQ(surface.at<cv::Vec3b>(y, AreaWidth - 1 - k), colour) << "right edge " << k;
            EXPECT_EQ(surface.at<cv::Vec3b>(AreaHeight - 1 - k, x), colour) << "bottom edge " << k;
            EXPECT_EQ(surface.at<cv::Vec3b>(y, k), colour) << "left edge " << k;
            EXPECT_EQ(surface.at<cv::Vec3b>(k, x), colour) << "top edge " << k;
        }
        // Inside the frame the area is cleared.
        EXPECT_EQ(surface.at<cv::Vec3b>(y, AreaWidth - 1 - width), Background());
        EXPECT_EQ(surface.at<cv::Vec3b>(AreaHeight - 1 - width, x), Background());
        EXPECT_EQ(surface.at<cv::Vec3b>(y, width), Background());
        EXPECT_EQ(surface.at<cv::Vec3b>(width, x), Background());
    }

    // The picture from the area's origin, scaled up by a whole factor.
    void ExpectPictureAt(const cv::Mat& picture, int factor = 1) {
        cv::Mat scaled;
        // Nearest-neighbour scaling by a whole factor repeats each pixel factor x factor times;
        // the 50 x 30 picture at 5 becomes 250 x 150 and is compared only over the 200 x 120 the
        // area holds.
        cv::resize(picture, scaled, {}, factor, factor, cv::INTER_NEAREST);
        const cv::Rect shown(0, 0, std::min(scaled.cols, AreaWidth),
                             std::min(scaled.rows, AreaHeight));
        EXPECT_TRUE(SameImage(Surface()(shown), scaled(shown)));
    }

    // A pick mark: the 2 x 2 shape from (X - 1, Y - 1) to (X + 1, Y + 1),
    // outlined inside by the 2-pixel pen, is a red 2 x 2 square.
    void ExpectMark(int x, int y) {
        const cv::Mat surface = Surface();
        const cv::Vec3b red(0, 0, 255);
        // dx and dy take -1 and 0, so the red square covers columns x-1..x and rows y-1..y; the
        // four pixels checked next lie just outside it, one on each side.
        for (int dy = -1; dy < 1; ++dy) {
            for (int dx = -1; dx < 1; ++dx) {
                EXPECT_EQ(surface.at<cv::Vec3b>(y + dy, x + dx), red) << dx << ", " << dy;
            }
        }
        for (const auto& [dx, dy] :
             {std::pair{-2, 0}, std::pair{1, 0}, std::pair{0, -2}, std::pair{0, 1}}) {
            EXPECT_NE(surface.at<cv::Vec3b>(y + dy, x + dx), red) << "beyond the mark";
        }
    }

    TempDir work;
    TempDir files;
    std::string fixturePath;
    ScriptedDialogs* script = nullptr; // owned by the form
    std::unique_ptr<TForm1> form;
};

// Vec3b holds blue-green-red, so Red is (0, 0, 255).
const cv::Vec3b Black(0, 0, 0), Red(0, 0, 255), White(255, 255, 255);

} // namespace

TEST_F(Form, ScriptedSessionDrawsWhatEachCommandAsks) {
    ASSERT_EQ(form->PaintBox1.Surface().size(), QSize(AreaWidth, AreaHeight));
    {
        SCOPED_TRACE("start: the background only");
        const cv::Mat blank(AreaHeight, AreaWidth, CV_8UC3, cv::Scalar(Background()));
        EXPECT_TRUE(SameImage(Surface(), blank));
    }
    {
        SCOPED_TRACE("load: black frame, the picture at its own size");
        Load(fixturePath);
        // The last dialog run must be the open dialog, so the answer went to the load.
        ASSERT_EQ(script->asked.back(), &form->OpenPictureDialog1);
        ExpectPictureAt(Fixture());
        ExpectFrame(Black, 1);
        // Every paint event shows the surface as it stands.
        EXPECT_TRUE(SameImage(SurfaceMat(form->PaintBox1.grab().toImage()), Surface()));
    }
    {
        SCOPED_TRACE("four picks, by every button and a double click");
        // Left, right and middle buttons, one with Shift held, all count as picks in the order
        // pressed.
        Press(form->PaintBox1, {5, 4}, Qt::LeftButton);
        Press(form->PaintBox1, {44, 3}, Qt::RightButton);
        Press(form->PaintBox1, {46, 27}, Qt::MiddleButton, QEvent::MouseButtonPress,
              Qt::ShiftModifier);
        Press(form->PaintBox1, {3, 26}, Qt::LeftButton);
        const std::array<TPoint, 4> picked{TPoint{5, 4}, TPoint{44, 3}, TPoint{46, 27},
                                           TPoint{3, 26}};
        EXPECT_EQ(form->Core().PickedPoints(), picked);
        for (const TPoint& p : picked)
            ExpectMark(p.x, p.y);
        ExpectFrame(Black, 1);

        // The double click's second press is a fifth pick, and ignored, like
        // any press after it.
        Press(form->PaintBox1, {3, 26}, Qt::LeftButton, QEvent::MouseButtonDblClick);
        Press(form->PaintBox1, {120, 70}, Qt::LeftButton);
        // Six presses leave PickIndex at 5: the press after the double click's is not counted at
        // all.
        EXPECT_EQ(form->Core().PickIndex(), 5);
        EXPECT_EQ(form->Core().PickedPoints(), picked);
        EXPECT_EQ(At(120, 70), Background());
    }
    {
        SCOPED_TRACE("manual correction: white frame, the result at its own size");
        form->Button1.click();
        // The result's size comes from correcting by the four picks; it is shown at its own size
        // from the origin.
        const cv::Mat& result = form->Core().CurrentImage();
        ASSERT_EQ(result.size(), cv::Size(46, 27));
        ExpectPictureAt(result);
        ExpectFrame(White, 2);
    }
    {
        SCOPED_TRACE("zoom 200: the loaded picture, each pixel repeated");
        // The zoom redraws the loaded picture, not the corrected one, while CurrentImage keeps the
        // 46 x 27 result.
        form->Edit1.setText("200");
        form->Button4.click();
        ExpectPictureAt(Fixture(), 2);
        ExpectFrame(White, 2);
        EXPECT_EQ(form->Core().CurrentImage().size(), cv::Size(46, 27));
    }
    {
        SCOPED_TRACE("zoom 500: cut off at the area's right and bottom edges");
        form->Edit1.setText("500");
        form->Button4.click();
        ASSERT_EQ(form->PaintBox1.Surface().size(), QSize(AreaWidth, AreaHeight));
        ExpectPictureAt(Fixture(), 5);
    }
    {
        SCOPED_TRACE("save: the corrected picture");
        script->answers.push_back(files.File("saved.png"));
        form->Button3.click();
        ASSERT_EQ(script->asked.back(), &form->SavePictureDialog1);
        // IMREAD_UNCHANGED reads the file with its own channels, so no conversion can hide a
        // difference from CurrentImage.
        EXPECT_TRUE(SameImage(cv::imread(files.File("saved.png"), cv::IMREAD_UNCHANGED),
                              form->Core().CurrentImage()));
    }
    {
        SCOPED_TRACE("a zoom text that is no number: the error box, and the program goes on");
        const cv::Mat before = Surface();
        form->Edit1.setText("abc");
        form->Button4.click();
        ASSERT_EQ(script->boxes.size(), 1u);
        EXPECT_TRUE(script->boxes[0].critical);
        EXPECT_EQ(script->boxes[0].owner, form.get());
        EXPECT_EQ(script->boxes[0].caption, "Zarquent");
        EXPECT_EQ(script->boxes[0].text, QStringLiteral("“abc”不是有效的数字，请输入缩放百分比。"));
        // The text is read before the area is touched: the picture stays.
        EXPECT_TRUE(SameImage(Surface(), before));
    }
    {
        SCOPED_TRACE("load after a zoom: white frame");
        // The frame a load draws follows what came before: white here after a zoom, black at the
        // start, red after a pick.
        Load(fixturePath);
        ExpectPictureAt(Fixture());
        ExpectFrame(White, 2);
        EXPECT_EQ(form->Core().PickIndex(), -1);
    }
}

TEST_F(Form, LoadAfterAPickFramesTheAreaInRed) {
    // A pick with nothing loaded still draws its mark; the load then clears the area and frames it
    // in red, 2 wide.
    Press(form->PaintBox1, {150, 100}, Qt::LeftButton);
    ExpectMark(150, 100);
    Load(fixturePath);
    ExpectFrame(Red, 2);
    EXPECT_EQ(At(150, 100), Background()) << "marks are not drawn again";
    ExpectPictureAt(Fixture());
}

TEST_F(Form, CancelledDialogsChangeNothing) {
    Load(fixturePath);
    const cv::Mat before = Surface();
    script->answers.push_back(std::nullopt);
    form->Button2.click();
    script->answers.push_back(std::nullopt);
    form->Button3.click();
    // Three dialogs ran: the first load and the two cancelled ones, open and save; neither cancel
    // changes the surface or the source path, or brings a box.
    EXPECT_EQ(script->asked.size(), 3u);
    EXPECT_TRUE(SameImage(Surface(), before));
    EXPECT_EQ(form->Core().SourcePath(), fixturePath);
    EXPECT_TRUE(script->boxes.empty());
}

TEST_F(Form, ResizingKeepsTheDrawingAndFillsTheNewPartWithBackground) {
    Load(fixturePath);
    Press(form->PaintBox1, {60, 40}, Qt::LeftButton);
    const cv::Mat before = Surface();

    // The window's height is the menu, 41 more device pixels, then the area, as in ShownForm; here
    // the area grows to 260 x 150.
    form->resize(AreaWidth + 60, form->MenuHeight() + 41 + AreaHeight + 30);
    // processEvents delivers the resize, so the surface has its new size before it is read.
    QApplication::processEvents();
    const cv::Mat grown = Surface();
    ASSERT_EQ(grown.size(), cv::Size(AreaWidth + 60, AreaHeight + 30));
    EXPECT_TRUE(SameImage(grown(cv::Rect(0, 0, AreaWidth, AreaHeight)), before));
    // fresh is the grown surface with its old part replaced by background; if it then equals an
    // all-background Mat, the new strip was filled with background.
    cv::Mat fresh = grown.clone();
    before.copyTo(fresh(cv::Rect(0, 0, AreaWidth, AreaHeight)));
    const cv::Mat background(fresh.size(), CV_8UC3, cv::Scalar(Background()));
    background(cv::Rect(0, 0, AreaWidth, AreaHeight))
        .copyTo(fresh(cv::Rect(0, 0, AreaWidth, AreaHeight)));
    EXPECT_TRUE(SameImage(fresh, background)) << "the new part is not the background";

    // Shrinking to 100 x 50 keeps the top-left part of the drawing as it was.
    form->resize(100, form->MenuHeight() + 41 + 50);
    QApplication::processEvents();
    EXPECT_TRUE(SameImage(Surface(), before(cv::Rect(0, 0, 100, 50))));
}

TEST_F(Form, LinksOpenTheirAddressesOrShowThemWhenNoBrowserTakesThem) {
    Click(form->Label3);
    Click(form->Label4);
    ASSERT_EQ(script->opened.size(), 2u);
    EXPECT_EQ(script->opened[0], QUrl(QString::fromUtf8(TForm1::MoreSoftwareUrl)));
    EXPECT_EQ(script->opened[1], QUrl(QString::fromUtf8(TForm1::ContactUrl)));
    // No browser takes them here: each shows its address in an information box.
    ASSERT_EQ(script->boxes.size(), 2u);
    EXPECT_FALSE(script->boxes[0].critical);
    EXPECT_EQ(script->boxes[0].owner, nullptr);
    EXPECT_TRUE(script->boxes[0].text.contains(QString::fromUtf8(TForm1::MoreSoftwareUrl)));
    EXPECT_TRUE(script->boxes[1].text.contains(QString::fromUtf8(TForm1::ContactUrl)));
    // The labels beside the zoom box react to nothing.
    Click(form->Label1);
    Click(form->Label2);
    EXPECT_EQ(script->opened.size(), 2u);
    EXPECT_EQ(script->boxes.size(), 2u);
}

TEST_F(Form, InformationBoxesBelongToNoWindow) {
    // Button1 with nothing loaded only brings an information box with no owner.
    form->Button1.click();
    ASSERT_EQ(script->boxes.size(), 1u);
    const ScriptedDialogs::Box& box = script->boxes[0];
    EXPECT_FALSE(box.critical);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.text, QString::fromUtf8(Messages::NothingToCorrect));
}

TEST_F(Form, AutomaticCorrectionFindsADarkFrameOrSaysThereIsNone) {
    cv::Mat framed(90, 120, CV_8UC3, cv::Scalar::all(255));
    // A 3-pixel black rectangle from (14, 11) to (104, 77) on white; the frame found gives a
    // result near 105 x 78, within 4 pixels each way.
    cv::rectangle(framed, {14, 11}, {104, 77}, cv::Scalar::all(0), 3);
    cv::imwrite(files.File("framed.png"), framed);
    Load(files.File("framed.png"));
    form->Button5.click();
    EXPECT_TRUE(script->boxes.empty());
    const cv::Mat& result = form->Core().CurrentImage();
    EXPECT_NEAR(result.cols, 105, 4);
    EXPECT_NEAR(result.rows, 78, 4);
    ExpectPictureAt(result);
    // After the automatic correction the frame is white and 1 wide, where the manual correction
    // makes it 2 wide.
    ExpectFrame(White, 1);

    cv::imwrite(files.File("plain.png"), cv::Mat(90, 120, CV_8UC3, cv::Scalar::all(255)));
    // A plain white picture has no dark frame, so the correction brings one box, again with no
    // owner.
    Load(files.File("plain.png"));
    form->Button5.click();
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_EQ(script->boxes[0].text, "没有找到边框");
    EXPECT_EQ(script->boxes[0].owner, nullptr);
}
