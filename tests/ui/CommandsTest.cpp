// The window's newer commands and conveniences: fitting the picture, finding
// the sheet, true proportions, dropping a file, the shortcuts, the busy
// signs, and the mends of loading, zooming and the first click after a load.
#include "tests/ui/WindowFixture.h"

#include "core/Corrector.h"
#include "core/Messages.h"
#include "core/OrderCorners.h"
#include "core/Outcome.h"
#include "core/SizeMode.h"
#include "detect/AutoCorrect.h"
#include "sheet/FindSheet.h"
#include "tests/support/SilentView.h"

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

// A sheet of paper seen at an angle: a light quad on a dark, slightly uneven
// desk.
cv::Mat SheetPhoto(const std::array<cv::Point, 4>& corners) {
    // Each desk pixel is 50 plus (x + 2y) mod 7, so between 50 and 56; e.g. (3, 2) gives 50 + 7 %
    // 7 = 50.
    cv::Mat photo(300, 400, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y) {
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b::all(static_cast<uchar>(50 + (x + 2 * y) % 7));
    }
    // The corners are filled in the given order, and antialiasing blends the sheet's edge into the
    // desk.
    cv::fillConvexPoly(photo, corners.data(), 4, cv::Scalar(235, 238, 240), cv::LINE_AA);
    return photo;
}

// Processing the pending events lets the activation take effect before any key is sent to the
// window.
void ActivateWindow(TForm1& form) {
    form.activateWindow();
    QApplication::processEvents();
}

} // namespace

TEST_F(Window, FitPutsTheLargestWholePercentageThatFitsIntoTheZoomBoxAndZooms) {
    // Each case gives the percentage fit must choose: the largest whole percent whose rounded
    // drawn size stays within AreaWidth by AreaHeight, but never less than 1.
    const struct {
        int width, height;
        int percent;
    } cases[] = {
        {800, 600, 50},  // both sides fit exactly
        {1000, 300, 40}, // the width decides
        {120, 80, 333},  // made larger
        {801, 100, 50},  // 400.5 rounds to 400: one percent more than 400 / 801 fits
        {50000, 100, 1}, // never below 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Load(Write("picture.png", cv::Mat(c.height, c.width, CV_8UC3, cv::Scalar(90, 140, 200))));
        form->Button6.click();
        EXPECT_EQ(form->Edit1.text(), QString::number(c.percent));
        EXPECT_EQ(form->ViewZoom(), c.percent);
        const QRect drawn = form->PaintBox1.PictureRect();
        // The drawn size is the picture times the percent, rounded by nearbyint, which sends
        // halves to even; e.g. 801 at 50% gives 400.5, which becomes 400.
        EXPECT_EQ(drawn.size(), QSize(int(std::nearbyint(c.width * (c.percent / 100.0))),
                                      int(std::nearbyint(c.height * (c.percent / 100.0)))));
        // At 1% a very wide picture may still exceed the area (50000 at 1% is 500 wide), so the
        // size limits and hidden scroll bars are checked only above 1%.
        if (c.percent > 1) {
            EXPECT_LE(drawn.width(), AreaWidth);
            EXPECT_LE(drawn.height(), AreaHeight);
            EXPECT_TRUE(form->PaintBox1.HorzScrollBar1.isHidden());
            EXPECT_TRUE(form->PaintBox1.VertScrollBar1.isHidden());
        }
    }
    // No case raises a message box.
    EXPECT_TRUE(script->boxes.empty());
}

// Without a picture, the button leaves both the typed text and the view's zoom as they were.
TEST_F(Window, FitWithoutAPictureDoesNothing) {
    form->Edit1.setText("75");
    form->Button6.click();
    EXPECT_EQ(form->Edit1.text(), "75");
    EXPECT_EQ(form->ViewZoom(), 100);
    EXPECT_TRUE(script->boxes.empty());
}

TEST_F(Window, FindingTheSheetPicksItsCornersReadyToDragOrSaysThereIsNone) {
    // The corners are listed in the order OrderCorners gives, so index k of the found corners can
    // be compared with index k here.
    const std::array<cv::Point, 4> sheet{cv::Point{70, 50}, cv::Point{330, 38}, cv::Point{345, 250},
                                         cv::Point{55, 262}};
    const cv::Mat photo = SheetPhoto(sheet);
    Load(Write("sheet.png", photo));
    // At 50% the view's coordinates are half the picture's, and the handle checks below rely on
    // that.
    Zoom("50");
    form->Button7.click();
    // The streamed message is only evaluated when the assertion fails, so boxes[0] is read only
    // when a box exists.
    ASSERT_TRUE(script->boxes.empty()) << script->boxes[0].text.toStdString();

    // The finder called directly, rounded and put in corner order, is what
    // the slots hold.
    const std::optional<QuadF> found = FindSheet(photo);
    ASSERT_TRUE(found.has_value());
    std::array<TPoint, 4> expected;
    for (std::size_t k = 0; k < 4; ++k) {
        expected[k] = {static_cast<std::int32_t>(std::nearbyint(found->corners[k].x)),
                       static_cast<std::int32_t>(std::nearbyint(found->corners[k].y))};
    }
    OrderCorners(expected);
    EXPECT_EQ(form->Core().PickedPoints(), expected);
    // PickIndex 3 means the fourth slot is filled; two presses leave it at 1, as checked below.
    EXPECT_EQ(form->Core().PickIndex(), 3);
    // The tolerance of 3 pixels allows for the antialiased edge drawn by SheetPhoto.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(expected[k].x, sheet[k].x, 3) << k;
        EXPECT_NEAR(expected[k].y, sheet[k].y, 3) << k;
    }
    // Shown at the current zoom with the outline, and ready to drag.
    ASSERT_EQ(form->Overlay1.Handles().size(), 4u);
    // Handles are in view coordinates, so at 50% the third corner appears at half its picture
    // position.
    EXPECT_EQ(form->Overlay1.Handles()[2], QPointF(expected[2].x / 2.0, expected[2].y / 2.0));
    EXPECT_EQ(form->Overlay1.Outline().size(), 4u);
    EXPECT_EQ(Hint(), "可拖动角点调整，然后手动校正");
    // Dragging the handle to view point (160, 120) at 50% moves the picture corner to (320, 240).
    Drag(form->Overlay1.Handles()[2].toPoint(), {160, 120});
    EXPECT_EQ(form->Core().PickedPoints()[2], (TPoint{320, 240}));

    // After a correction the picture comes back under the corners found.
    form->Button1.click();
    EXPECT_TRUE(form->Overlay1.Handles().empty());
    form->Button7.click();
    EXPECT_EQ(form->Overlay1.Handles().size(), 4u);
    // Finding the sheet again keeps the zoom chosen before the correction.
    EXPECT_EQ(form->ViewZoom(), 50);

    // A flat grey picture has no sheet. Two hand-picked corners must survive the failed search,
    // which answers with an ordinary, non-critical box.
    Load(Write("plain.png", cv::Mat(200, 300, CV_8UC3, cv::Scalar::all(128))));
    Press({10, 10});
    Press({20, 30});
    const std::array<TPoint, 4> picked = form->Core().PickedPoints();
    form->Button7.click();
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_FALSE(script->boxes[0].critical);
    EXPECT_EQ(script->boxes[0].text, QString::fromStdString(MessageOf(Outcome::NoSheet)));
    EXPECT_EQ(form->Core().PickedPoints(), picked);
    EXPECT_EQ(form->Core().PickIndex(), 1);
    EXPECT_EQ(form->Overlay1.Handles().size(), 2u);
}

TEST_F(Window, TrueProportionsChangeTheResultsSizeAndNothingElse) {
    const cv::Mat photo = SheetPhoto(
        {cv::Point{40, 30}, cv::Point{250, 50}, cv::Point{270, 200}, cv::Point{30, 240}});
    const std::string path = Write("sheet.png", photo);
    // The black frame on white gives the automatic correction a border to find, while the manual
    // command uses the photo of a light quad on a dark desk.
    cv::Mat framed(200, 300, CV_8UC3, cv::Scalar::all(255));
    cv::rectangle(framed, {30, 20}, {260, 170}, cv::Scalar::all(0), 3);
    const std::string framedPath = Write("framed.png", framed);
    // The picks are the drawn sheet's own corners, so the manual correction straightens that
    // sheet.
    const std::array<QPoint, 4> picks{QPoint{40, 30}, QPoint{250, 50}, QPoint{270, 200},
                                      QPoint{30, 240}};

    // The same corrections made on a Corrector of their own.
    const auto direct = [&](const std::string& source, const SizeMode& mode, bool automatic) {
        // The reference runs on a fresh Corrector with a silent view and its own temporary folder,
        // so nothing from the window's state reaches it.
        SilentView view;
        TempDir folder;
        Corrector corrector(view, folder.Path());
        corrector.LoadSource(source);
        if (automatic) {
            AutoCorrect(corrector, mode);
        } else {
            for (const QPoint& p : picks)
                corrector.PickPoint(p.x(), p.y(), "100");
            corrector.ManualCorrect(mode);
        }
        // The clone does not share pixels with the Corrector, which is destroyed when the lambda
        // returns.
        return corrector.CurrentImage().clone();
    };
    const struct {
        const char* what;
        bool automatic;
    } commands[] = {{"manual", false}, {"automatic", true}};
    for (const auto& command : commands) {
        std::vector<cv::Size> sizes;
        // Each command runs unchecked, then checked. Checked maps to the True size mode and
        // unchecked to Corner, and each result must equal the reference exactly.
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string(command.what) + (checked ? ", checked" : ", unchecked"));
            form->CheckBox1.setChecked(checked);
            const std::string source = command.automatic ? framedPath : path;
            Load(source);
            for (const QPoint& p : picks) {
                if (!command.automatic)
                    Press(p);
            }
            // before holds the picks as pressed, and the window is then expected to hold them in
            // corner order.
            const std::array<TPoint, 4> before = form->Core().PickedPoints();
            (command.automatic ? form->Button5 : form->Button1).click();
            ASSERT_TRUE(script->boxes.empty());
            const SizeMode mode{checked ? SizeMode::Kind::True : SizeMode::Kind::Corner};
            EXPECT_TRUE(
                SameImage(form->Core().CurrentImage(), direct(source, mode, command.automatic)));
            sizes.push_back(form->Core().CurrentImage().size());
            std::array<TPoint, 4> ordered = before;
            OrderCorners(ordered);
            EXPECT_EQ(form->Core().PickedPoints(), ordered);
            EXPECT_EQ(form->Core().SourcePath(), source);
        }
        // Within a command, the two modes must give different sizes; the source path and corners
        // were checked above, hence nothing else changes.
        EXPECT_NE(sizes[0], sizes[1]) << command.what;
    }
    // Unchecked at first; the choice is remembered.
    TForm1 again(std::make_unique<ScriptedDialogs>(), work.Path());
    // A window created with the same work folder starts with the choice made last, which the loop
    // left checked.
    EXPECT_TRUE(again.CheckBox1.isChecked());
    form->CheckBox1.setChecked(false);
    TForm1 reset(std::make_unique<ScriptedDialogs>(), work.Path());
    EXPECT_FALSE(reset.CheckBox1.isChecked());
}

TEST_F(Window, TrueProportionsStartUnchecked) {
    // A fresh window has true proportions off and the loupe on.
    EXPECT_FALSE(form->CheckBox1.isChecked());
    EXPECT_TRUE(form->CheckBox2.isChecked()) << "the loupe starts on";
}

TEST_F(Window, OneDroppedPictureFileLoadsAndAnythingElseIsRefused) {
    const std::string first = Write("first.png", Numbered(60, 40));
    const std::string second = Write("second.png", Numbered(50, 30));
    // A name with a capital extension must still count as a picture.
    const std::string upper = Write("THIRD.PNG", Numbered(40, 20));
    const std::string notes = files.File("notes.txt");
    std::ofstream(notes) << "no picture";
    // A .png name holding text is accepted when dragged in, and fails only once it is read.
    const std::string garbage = files.File("garbage.png");
    std::ofstream(garbage) << "no picture either";
    const auto urls = [](std::initializer_list<std::string> paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const std::string& p : paths)
            list << QUrl::fromLocalFile(QString::fromStdString(p));
        data->setUrls(list);
        return data;
    };
    const struct {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> data;
        // loads points at the path expected to become the source; garbage is the one such case
        // that is accepted but fails to load.
        const std::string* loads; // null: refused
    } cases[] = {
        {"one picture", [&] { return urls({second}); }, &second},
        {"a picture named in capitals", [&] { return urls({upper}); }, &upper},
        {"a file named as a picture that is none", [&] { return urls({garbage}); }, &garbage},
        {"two pictures",
         [&] {
             return urls({first, second});
         },
         nullptr},
        {"a text file", [&] { return urls({notes}); }, nullptr},
        {"a folder", [&] { return urls({files.Path().string()}); }, nullptr},
        {"a web address",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setUrls({QUrl("https://example.org/picture.png")});
             return data;
         },
         nullptr},
        {"text",
         [&] {
             auto data = std::make_unique<QMimeData>();
             data->setText(QString::fromStdString(second));
             return data;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from first.png at 50% with no boxes, so a refused drop shows as the
        // zoom text staying 50 and an unchanged surface.
        Load(first);
        Zoom("50");
        script->boxes.clear();
        const cv::Mat before = Surface();
        const std::unique_ptr<QMimeData> data = c.data();
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        // Across these cases, the drag is accepted exactly when a single local file with a
        // picture's name is offered.
        EXPECT_EQ(enter.isAccepted(), c.loads != nullptr);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        // Pending events are processed so whatever the drop set off has run before the checks.
        QApplication::processEvents();
        if (c.loads == &garbage) {
            // Taken, read, and found no picture: what was loaded stays.
            EXPECT_EQ(form->Core().SourcePath(), first);
            EXPECT_EQ(form->Edit1.text(), "50");
            EXPECT_TRUE(SameImage(Surface(), before));
            EXPECT_EQ(script->boxes.size(), 1u);
        } else if (c.loads) {
            EXPECT_EQ(form->Core().SourcePath(), *c.loads);
            // A successful load resets the zoom text to 100.
            EXPECT_EQ(form->Edit1.text(), "100");
            EXPECT_TRUE(script->boxes.empty());
        } else {
            EXPECT_EQ(form->Core().SourcePath(), first);
            EXPECT_EQ(form->Edit1.text(), "50");
            EXPECT_TRUE(SameImage(Surface(), before));
            EXPECT_TRUE(script->boxes.empty());
        }
    }
}

TEST_F(Window, EachShortcutRunsItsCommandAndItsTooltipNamesIt) {
    // The plain white picture has no border, no sheet and no picked corners, so each correction or
    // finding command answers with a known box.
    const std::string plain = Write("plain.png", cv::Mat(80, 120, CV_8UC3, cv::Scalar::all(255)));
    ActivateWindow(*form);
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const QWidget* control; // whose tooltip names the keys
        const char* keys;
        std::function<void()> check;
    } cases[] = {
        {"load", Qt::Key_O, Qt::ControlModifier, &form->Button2, "Ctrl+O",
         [&] { EXPECT_EQ(script->asked.back(), &form->OpenPictureDialog1); }},
        {"save", Qt::Key_S, Qt::ControlModifier, &form->Button3, "Ctrl+S",
         [&] { EXPECT_EQ(script->asked.back(), &form->SavePictureDialog1); }},
        {"manual correction", Qt::Key_M, Qt::ControlModifier, &form->Button1, "Ctrl+M",
         [&] {
             ASSERT_EQ(script->boxes.size(), 1u);
             EXPECT_EQ(script->boxes[0].text, QString::fromUtf8(Messages::CornerInvalid));
         }},
        {"automatic correction", Qt::Key_B, Qt::ControlModifier, &form->Button5, "Ctrl+B",
         [&] {
             ASSERT_EQ(script->boxes.size(), 1u);
             EXPECT_EQ(script->boxes[0].text, QString::fromUtf8(Messages::NoBorder));
         }},
        {"find the sheet", Qt::Key_D, Qt::ControlModifier, &form->Button7, "Ctrl+D",
         [&] {
             ASSERT_EQ(script->boxes.size(), 1u);
             EXPECT_EQ(script->boxes[0].text, QString::fromUtf8(Messages::NoSheet));
         }},
        {"fit", Qt::Key_F, Qt::NoModifier, &form->Button6, "F",
         [&] { EXPECT_EQ(form->Edit1.text(), "333"); }},
        {"loupe", Qt::Key_L, Qt::NoModifier, &form->CheckBox2, "L",
         [&] { EXPECT_FALSE(form->CheckBox2.isChecked()); }},
    };
    // The fit case expects 333 because plain.png is 120 by 80, the same size as the case enlarged
    // to 333% in the fit test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(plain);
        // The loupe is switched on first, so pressing L can be seen turning it off.
        form->CheckBox2.setChecked(true);
        script->boxes.clear();
        // Focus goes to the window itself, so no text box takes the keys.
        form->setFocus();
        QTest::keyClick(form.get(), static_cast<Qt::Key>(c.key), c.modifiers);
        c.check();
        EXPECT_TRUE(c.control->toolTip().contains(QString::fromLatin1(c.keys)))
            << c.control->toolTip().toStdString();
    }
    {
        SCOPED_TRACE("Enter in the zoom box zooms and gives the keys back to the picture; "
                     "there letters are no text and the shortcuts still work");
        form->Edit1.setFocus();
        form->Edit1.clear();
        // The box keeps only "25", so the letter typed into it is not taken as text.
        QTest::keyClicks(&form->Edit1, "25x");
        EXPECT_EQ(form->Edit1.text(), "25");
        QTest::keyClick(&form->Edit1, Qt::Key_Return);
        EXPECT_EQ(form->ViewZoom(), 25);
        // After Enter, focus moves to the picture area, from where the single-letter shortcuts
        // act.
        EXPECT_EQ(QApplication::focusWidget(), &form->PaintBox1);
        form->Edit1.setFocus();
        // With focus in the zoom box, "f" is not typed but runs fit, which puts 333 into the box.
        QTest::keyClicks(&form->Edit1, "f");
        EXPECT_EQ(form->Edit1.text(), "333");
        EXPECT_EQ(form->ViewZoom(), 333);
        EXPECT_TRUE(script->boxes.empty());
        EXPECT_TRUE(form->Edit1.toolTip().contains("Enter"));
    }
}

TEST_F(Window, TheZoomBoxSays100AfterALoadSoTheFirstClickIsReadAtTheShownScale) {
    // Zooming to 50 and then reloading must bring the box back to 100. A click at view (40, 30)
    // then lands on picture (40, 30), not (80, 60).
    const std::string path = Write("picture.png", Numbered(300, 200));
    Load(path);
    Zoom("50");
    Load(path);
    EXPECT_EQ(form->Edit1.text(), "100");
    EXPECT_EQ(form->ViewZoom(), 100);
    Press({40, 30});
    EXPECT_EQ(form->Core().PickedPoints()[0], (TPoint{40, 30}));
    EXPECT_EQ(form->Overlay1.Handles()[0], QPointF(40, 30));
}

TEST_F(Window, AFileThatIsNoPictureKeepsThePictureAndSaysWhichFileAndWhy) {
    // Two clicks leave PickIndex at 1. Loading a file that is not a picture must keep these
    // corners, their two handles and the drawn surface.
    Load(Write("picture.png", Numbered(300, 200)));
    for (const QPoint& p : {QPoint{20, 20}, QPoint{150, 24}})
        Press(p);
    const std::string garbage = files.File("garbage.png");
    std::ofstream(garbage) << "no picture";
    const cv::Mat before = Surface();
    const std::array<TPoint, 4> picked = form->Core().PickedPoints();
    Load(garbage);
    ASSERT_EQ(script->boxes.size(), 1u);
    EXPECT_FALSE(script->boxes[0].critical);
    // The box has no owner window and is not critical, and its text names the file and says it is
    // not a readable image.
    EXPECT_EQ(script->boxes[0].owner, nullptr);
    EXPECT_EQ(script->boxes[0].caption, "提示");
    EXPECT_TRUE(script->boxes[0].text.contains("garbage.png"))
        << script->boxes[0].text.toStdString();
    EXPECT_TRUE(script->boxes[0].text.contains("不是可以读取的图像"));
    EXPECT_TRUE(SameImage(Surface(), before));
    EXPECT_EQ(form->Core().PickedPoints(), picked);
    EXPECT_EQ(form->Core().PickIndex(), 1);
    EXPECT_EQ(form->Overlay1.Handles().size(), 2u);
    EXPECT_TRUE(Hint().contains("garbage.png"));
}

TEST_F(Window, AZoomTextThatIsRefusedLeavesThePictureShown) {
    // Each refused zoom text raises one critical box with its own message, and leaves the surface,
    // the 200% zoom and the four handles as they were.
    const cv::Mat picture = Numbered(300, 200);
    Load(Write("picture.png", picture));
    Zoom("200");
    for (const QPoint& p : {QPoint{20, 20}, QPoint{150, 24}, QPoint{140, 110}, QPoint{24, 100}})
        Press(p);
    const cv::Mat shown = Surface();
    const std::vector<QPointF> handles = form->Overlay1.Handles();
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"abc", "“abc”不是有效的数字，请输入缩放百分比。"},
        {"", "请输入缩放百分比（一个数字）。"},
        {"0", "缩放百分比不能为 0。"},
        {"1e300", "数值太大或无效，无法换算为像素坐标。"},
    };
    // "1e300" reads as a number but is too large to turn into pixel coordinates, so it gets a
    // message of its own, apart from the text that is no number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        script->boxes.clear();
        Zoom(c.text);
        ASSERT_EQ(script->boxes.size(), 1u);
        EXPECT_TRUE(script->boxes[0].critical);
        EXPECT_EQ(script->boxes[0].text, QString::fromUtf8(c.error));
        EXPECT_TRUE(SameImage(Surface(), shown));
        EXPECT_EQ(form->ViewZoom(), 200);
        EXPECT_EQ(form->Overlay1.Handles(), handles);
    }
}

namespace {

// A window that notes, each time it draws a picture, whether it looks busy.
class WatchedForm : public TForm1 {
  public:
    using TForm1::TForm1;
    // Before each picture is drawn, this records whether the wait cursor is overriding and the
    // hint's first line, so a test sees the busy state at the moment each picture appears.
    void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursor.push_back(cursor && cursor->shape() == Qt::WaitCursor);
        // section('\n', 0, 0) keeps the text before the first newline, or all of it when there is
        // none.
        hints.push_back(Label5.text().section('\n', 0, 0));
        TForm1::ShowImage(Image, Width, Height);
    }
    std::vector<bool> busyCursor;
    std::vector<QString> hints;
};

// Dialogs that note the cursor a box is shown with.
class CursorNotingDialogs : public ScriptedDialogs {
  public:
    // This records the override cursor's shape when a box appears, or the arrow when no override
    // is set.
    void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        boxCursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        ScriptedDialogs::ShowInformation(owner, caption, text);
    }
    std::vector<Qt::CursorShape> boxCursors;
};

} // namespace

TEST(BusyWindow, ShowsTheBusyCursorAndHintWhileACommandRunsAndNotOverItsBoxes) {
    TempDir work, files;
    auto owned = std::make_unique<CursorNotingDialogs>();
    CursorNotingDialogs& dialogs = *owned;
    // The window takes ownership of the dialogs, so the reference kept above is what reads
    // boxCursors afterwards.
    WatchedForm form(std::move(owned), work.Path());
    form.FormCreate();
    form.show();
    const std::string path = files.File("picture.png");
    cv::imwrite(path, cv::Mat(60, 80, CV_8UC3, cv::Scalar(10, 200, 90)));

    // The queued answer is the file the open dialog returns when Button2 is clicked.
    dialogs.answers.push_back(path);
    form.Button2.click();
    // The mouse handler is called directly, and picks four corners at the 100% zoom a load leaves.
    for (const QPoint& p : {QPoint{5, 5}, QPoint{70, 8}, QPoint{75, 55}, QPoint{4, 50}})
        form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
    form.Button1.click();
    // Exactly two pictures are drawn, one by the load and one by the correction, and each appears
    // while the busy hint and the wait cursor are up.
    ASSERT_EQ(form.hints.size(), 2u);
    EXPECT_EQ(form.hints[0], "正在载入…");
    EXPECT_EQ(form.hints[1], "正在校正…");
    EXPECT_EQ(form.busyCursor, (std::vector<bool>{true, true}));
    // The override cursor is gone once the command ends.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back";
    EXPECT_EQ(form.Label5.text().section('\n', 0, 0), "校正完成，可保存文件");

    // A box that a command shows while busy has the ordinary cursor.
    form.FormCreate();
    form.Button1.click();
    EXPECT_EQ(dialogs.boxCursors, (std::vector<Qt::CursorShape>{Qt::ArrowCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
