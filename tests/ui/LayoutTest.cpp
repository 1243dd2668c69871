/*
 * Builds a TForm1 with scripted dialogs in a temporary folder and checks its widgets against a
 * fixed layout at 96 DPI. Positions are checked in the client area below the menu bar, along with
 * texts, fonts, colours, cursors and the tab order. Controls added to the toolbar must stand after
 * the links, overlap nothing, and still show whole at a laptop's width. The Controls and Labels
 * tables give the expected placement, and TextOf reads the text of a button, line edit or label
 * alike.
 */
#include "ui/Unit1.h"

#include "tests/ui/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Members are built in declaration order, so work's folder exists before form is constructed with
// its path, and form is destroyed before that folder goes.
class Layout : public testing::Test {
  protected:
    Layout() : form(std::make_unique<ScriptedDialogs>(), work.Path()) {}

    TempDir work;
    TForm1 form;
};

struct Placed {
    const char* name;
    // left and top are in the parent's client coordinates; for labels, width and height are zero
    // and go unchecked.
    int left, top, width, height;
    const char* text; // null for controls without text
};

// The layout at 96 DPI; labels size themselves to their text, so only their
// position is fixed.
const Placed Controls[] = {
    {"Panel1", 0, 0, 999, 41, nullptr},      {"PaintBox1", 0, 41, 999, 402, nullptr},
    {"Button2", 16, 2, 75, 33, "载入图像"},  {"Button1", 136, 2, 75, 33, "手动校正"},
    {"Button5", 248, 2, 75, 33, "自动校正"}, {"Button3", 368, 2, 75, 33, "保存文件"},
    {"Edit1", 560, 8, 49, 21, "100"},        {"Button4", 632, 2, 75, 33, "缩放"},
};

// Placed in the toolbar's reading order: "%", the zoom caption, then the two links.
const Placed Labels[] = {
    {"Label2", 487, 11, 0, 0, "%"},
    {"Label1", 520, 11, 0, 0, "缩放"},
    {"Label3", 728, 11, 0, 0, "下载更多免费软件"},
    {"Label4", 856, 11, 0, 0, "联系作者定做软件"},
};

// Each qobject_cast yields null for another kind of widget, so exactly one branch answers; panels
// and paint boxes fall through to an empty string.
QString TextOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

} // namespace

TEST_F(Layout, WindowHasItsCaptionSizeAndFont) {
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Zarquent图像倾斜校正");
    // The client area, below the menu bar as a window's menu stands.
    EXPECT_GT(form.MenuHeight(), 0);
    EXPECT_EQ(form.MainMenu1.geometry(), QRect(0, 0, 999, form.MenuHeight()));
    // 443 is the 41-pixel panel plus the 402-pixel paint box, stacked under the menu bar.
    EXPECT_EQ(form.size(), QSize(999, 443 + form.MenuHeight()));
    EXPECT_EQ(form.font().pixelSize(), 11);
    // The window background uses the button colour, and the paint box paints that same colour
    // behind the picture.
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    EXPECT_EQ(form.PaintBox1.Background(), form.palette().color(QPalette::Button));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(Layout, ControlsStandWhereTheLayoutPutsThem) {
    for (const Placed& p : Controls) {
        SCOPED_TRACE(p.name);
        const auto* widget = form.findChild<QWidget*>(p.name);
        ASSERT_NE(widget, nullptr);
        // In the client area, below the menu bar.
        const int top = widget->parentWidget() == &form ? form.MenuHeight() : 0;
        EXPECT_EQ(widget->geometry().translated(0, -top), QRect(p.left, p.top, p.width, p.height));
        if (p.text) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(p.text));
        }
        EXPECT_EQ(widget->font().pixelSize(), 11);
    }
    // Every original toolbar control belongs to Panel1, which is why the loop above gives them no
    // menu offset.
    for (const char* child : {"Button1", "Button2", "Button3", "Button4", "Button5", "Edit1",
                              "Label1", "Label2", "Label3", "Label4"}) {
        EXPECT_EQ(form.findChild<QWidget*>(child)->parentWidget(), &form.Panel1) << child;
    }
    // The dialogs are found by object name, and must be the form's own members rather than copies.
    EXPECT_EQ(form.findChild<QFileDialog*>("OpenPictureDialog1"), &form.OpenPictureDialog1);
    EXPECT_EQ(form.findChild<QFileDialog*>("SavePictureDialog1"), &form.SavePictureDialog1);
}

TEST_F(Layout, LabelsHoldTheirTextWithoutRunningIntoTheirNeighbours) {
    // For each entry of Labels, the control standing to its right: "%" must end before the zoom
    // caption, the caption before Edit1, and the first link before the second. The last label,
    // with null here, is bounded by the form's width.
    const QWidget* right[] = {&form.Label1, &form.Edit1, &form.Label4, nullptr};
    for (std::size_t k = 0; k < std::size(Labels); ++k) {
        const Placed& p = Labels[k];
        SCOPED_TRACE(p.name);
        const auto* label = form.findChild<QLabel*>(p.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(p.text));
        EXPECT_EQ(label->pos(), QPoint(p.left, p.top));
        // A width below the text's advance would clip the label's text.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        const int limit = right[k] ? right[k]->x() : form.width();
        // QRect::right() is the last column the label covers, left + width - 1.
        EXPECT_LE(label->geometry().right(), limit) << "runs into the next control";
        EXPECT_LE(label->geometry().bottom(), form.Panel1.height());
    }
}

TEST_F(Layout, LinksAreUnderlinedInTheirColoursWithTheirCursors) {
    EXPECT_TRUE(form.Label3.font().underline());
    EXPECT_TRUE(form.Label4.font().underline());
    EXPECT_FALSE(form.Label1.font().underline());
    // Pure red for the first link and dark green (0, 128, 0) for the second; only the first shows
    // the pointing hand.
    EXPECT_EQ(form.Label3.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(form.Label4.palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(form.Label3.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.Label4.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Layout, TabOrderPutsTheAutomaticCorrectionLast) {
    std::vector<QWidget*> order;
    QWidget* widget = &form.Button2;
    // Walks the whole focus chain once, from Button2 back around to it, keeping only widgets that
    // take focus by Tab.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != &form.Button2);
    const std::vector<QWidget*> expected{&form.Button2, &form.Button1, &form.Button3,
                                         &form.Edit1,   &form.Button4, &form.Button5};
    // Asserted first, so that order.begin() + 6 stays inside the vector.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<QWidget*>(order.begin(), order.begin() + 6), expected);
    // After them the keyboard reaches every other control of the toolbar, the
    // strip of pages and the picture.
    for (QWidget* control : std::initializer_list<QWidget*>{
             &form.Button6, &form.Button7, &form.CheckBox1, &form.CheckBox2, &form.Button8,
             &form.Button9, &form.Button10, &form.Button11, &form.Button12, &form.Button13,
             &form.ComboBox1, &form.ComboBox2, &form.Button15, &form.Button16, &form.CheckBox3,
             &form.CheckBox4, &form.CheckBox5, &form.ListBox1, &form.PaintBox1}) {
        const auto at = std::find(order.begin(), order.end(), control);
        EXPECT_NE(at, order.end()) << control->objectName().toStdString();
        // At an index of 6 or more, so each added control is reached only after the six original
        // ones.
        EXPECT_GE(at - order.begin(), 6) << control->objectName().toStdString();
    }
}

TEST_F(Layout, AdditionsFollowTheLinksOnTheToolbarWithoutOverlapping) {
    const struct {
        QWidget* widget;
        const char* name;
        const char* text;
    } added[] = {
        {&form.Button6, "Button6", "适合窗口"},     {&form.Button7, "Button7", "智能检测"},
        {&form.CheckBox1, "CheckBox1", "真实比例"}, {&form.CheckBox2, "CheckBox2", "放大镜"},
        {&form.Label5, "Label5", nullptr},
    };
    // Starts with the second link's rectangle; each added widget must miss it and every widget
    // added before it.
    std::vector<QRect> taken{form.Label4.geometry()};
    for (const auto& a : added) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(form.findChild<QWidget*>(a.name), a.widget);
        EXPECT_EQ(a.widget->parentWidget(), &form.Panel1);
        const QRect at = a.widget->geometry();
        // Strictly right of the link's last column, so the additions begin after the links.
        EXPECT_GT(at.left(), form.Label4.geometry().right()) << "after the links";
        EXPECT_GE(at.top(), 0);
        EXPECT_LT(at.bottom(), form.Panel1.height());
        for (const QRect& other : taken)
            EXPECT_FALSE(at.intersects(other));
        taken.push_back(at);
        if (a.text) {
            EXPECT_EQ(TextOf(a.widget), QString::fromUtf8(a.text));
            // The text's advance must be strictly less than the widget's width, leaving room
            // around it.
            EXPECT_LT(a.widget->fontMetrics().horizontalAdvance(TextOf(a.widget)), at.width());
        }
    }
    // The hint holds its longest line in a window as wide as the toolbar,
    // and starts by asking for a picture.
    form.resize(form.ToolbarWidth(), form.height());
    form.show();
    const QFontMetrics metrics = form.Label5.fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("可拖动角点调整，然后手动校正")),
              form.Label5.width());
    // Two lines: a request to load a picture, then the zoom at 100%.
    EXPECT_EQ(form.Label5.text(), QStringLiteral("请先载入图像\n视图缩放 100%"));
}

TEST_F(Layout, OnALaptopsScreenTheToolbarShowsWholeUpToItsHint) {
    // A window 1366 pixels wide, a common laptop screen's width.
    form.resize(1366, 700);
    form.show();
    ASSERT_TRUE(form.Label5.isVisible());
    const QFontMetrics metrics = form.Label5.fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("可拖动角点调整，然后手动校正")),
              form.Label5.width());
    // Button14 is optional at this width; when shown, it must start right of the hint.
    if (form.Button14.isVisible())
        EXPECT_LT(form.Label5.geometry().right(), form.Button14.x());
    // Every control before the hint shows whole, one line of text high at
    // least; what is cut off stands after it.
    for (const QWidget* control : form.Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The hint is the reference point, and Button14 and Button17 are left out of the loop.
        if (control == &form.Button14 || control == &form.Button17 || control == &form.Label5)
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        // A control left of the hint must be visible and at least 13 pixels high; any other
        // control must start past the hint's last column.
        if (control->x() < form.Label5.x()) {
            EXPECT_TRUE(control->isVisible());
            EXPECT_GE(control->height(), 13);
        } else {
            EXPECT_GT(control->x(), form.Label5.geometry().right());
        }
    }
}

TEST_F(Layout, TheOverlayCoversTheImageAreaAndTakesNoMouseEvents) {
    EXPECT_EQ(form.Overlay1.parentWidget(), &form.PaintBox1);
    // The overlay fills the paint box exactly, and must keep doing so after the resize below.
    EXPECT_EQ(form.Overlay1.geometry(), form.PaintBox1.rect());
    // Mouse events pass through the overlay to the paint box beneath, and it never takes keyboard
    // focus.
    EXPECT_TRUE(form.Overlay1.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(form.Overlay1.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(form.PaintBox1.HorzScrollBar1.isHidden());
    EXPECT_TRUE(form.PaintBox1.VertScrollBar1.isHidden());
    form.resize(700, 500);
    form.show();
    // 500 less the menu bar and the 41-pixel panel: the paint box takes all the remaining height
    // at the full width.
    EXPECT_EQ(form.PaintBox1.size(), QSize(700, 500 - form.MenuHeight() - 41));
    EXPECT_EQ(form.Overlay1.geometry(), form.PaintBox1.rect());
}
