// The window's layout: the controls of the toolbar, their tips and
// shortcuts, and the window's place on the screen.
#include "ui/Unit1.h"

#include "ui/FileTypes.h"
#include "ui/UserTexts.h"
#include "ui/WindowSettings.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace {

// Tahoma 8 points at 96 DPI is 11 pixels; where the machine lacks Tahoma the
// desktop's sans font stands in. Qt finds the Chinese glyphs in a fallback.
QFont WindowFont() {
    const QString family = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                               ? QStringLiteral("Tahoma")
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setPixelSize(11);
    return font;
}

void MakeLink(TClickLabel& label, const QColor& colour, Qt::CursorShape cursor) {
    QFont font = WindowFont();
    font.setUnderline(true);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
    label.setCursor(cursor);
}

// A control's name and place on its parent, in logical pixels.
struct Placed {
    QWidget& widget;
    const char* name;
    int left, top, width, height;
};

template <std::size_t N> void Place(const Placed (&placed)[N]) {
    for (const Placed& p : placed) {
        p.widget.setObjectName(p.name);
        p.widget.setGeometry(p.left, p.top, p.width, p.height);
    }
}

} // namespace

void TForm1::BuildLayout() {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(Hints::WindowTitle));
    setFont(WindowFont());
    // The window, the toolbar and the image area's background all take the
    // button-face colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    Panel1.setObjectName("Panel1");
    Panel1.setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1.setLineWidth(1);
    Panel1.setAutoFillBackground(true);
    PaintBox1.setObjectName("PaintBox1");

    const Placed placed[] = {
        {Button2, "Button2", 16, 2, 75, 33},  {Button1, "Button1", 136, 2, 75, 33},
        {Button5, "Button5", 248, 2, 75, 33}, {Button3, "Button3", 368, 2, 75, 33},
        {Label2, "Label2", 487, 11, 11, 13},  {Label1, "Label1", 520, 11, 24, 13},
        {Edit1, "Edit1", 560, 8, 49, 21},     {Button4, "Button4", 632, 2, 75, 33},
        {Label3, "Label3", 728, 11, 96, 13},  {Label4, "Label4", 856, 11, 96, 13},
    };
    Place(placed);
    Button2.setText(QStringLiteral("载入图像"));
    Button1.setText(QStringLiteral("手动校正"));
    Button5.setText(QStringLiteral("自动校正"));
    Button3.setText(QStringLiteral("保存文件"));
    Label2.setText(QStringLiteral("%"));
    Label1.setText(QStringLiteral("缩放"));
    Edit1.setText(QStringLiteral("100"));
    Button4.setText(QStringLiteral("缩放"));
    Label3.setText(QStringLiteral("下载更多免费软件"));
    Label4.setText(QStringLiteral("联系作者定做软件"));
    MakeLink(Label3, QColor(255, 0, 0), Qt::PointingHandCursor);
    MakeLink(Label4, QColor(0, 128, 0), Qt::ArrowCursor);
    // Labels size themselves to their text in the font at hand.
    for (QLabel* label : std::initializer_list<QLabel*>{&Label1, &Label2, &Label3, &Label4}) {
        label->adjustSize();
    }

    setTabOrder(&Button2, &Button1);
    setTabOrder(&Button1, &Button3);
    setTabOrder(&Button3, &Edit1);
    setTabOrder(&Edit1, &Button4);
    setTabOrder(&Button4, &Button5);

    OpenPictureDialog1.setObjectName("OpenPictureDialog1");
    OpenPictureDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    OpenPictureDialog1.setFileMode(QFileDialog::AnyFile);
    OpenPictureDialog1.setNameFilters(PictureFilters(FileAccess::Open));
    SavePictureDialog1.setObjectName("SavePictureDialog1");
    SavePictureDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SavePictureDialog1.setFileMode(QFileDialog::AnyFile);
    // Replacing a file without a word would lose it, so the dialog asks.
    SavePictureDialog1.setOption(QFileDialog::DontConfirmOverwrite, false);
    SavePictureDialog1.setNameFilters(PictureFilters(FileAccess::Save));
}

namespace {

// How wide a button or check box of the toolbar must be for its caption.
int NeededWidth(const QWidget& control) {
    const QFontMetrics metrics(control.font());
    if (const auto* box = qobject_cast<const QCheckBox*>(&control))
        return 8 + 18 + metrics.horizontalAdvance(box->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return 8 + metrics.horizontalAdvance(button->text());
    return control.width();
}

// A row of one line leaves no room for a push button's bevel or a check
// box's full indicator, so controls stacked three high draw a thin frame
// and a smaller box instead; the caption then shows whole.
void CompactRow(QWidget& control) {
    if (qobject_cast<QPushButton*>(&control)) {
        control.setStyleSheet(QStringLiteral(
            "QPushButton { padding: 0 3px; border: 1px solid palette(mid); border-radius: 2px;"
            " background: palette(button); }"
            "QPushButton:hover { background: palette(light); }"
            "QPushButton:pressed { background: palette(midlight); }"
            "QPushButton:disabled { color: palette(mid); }"
            "QPushButton:focus { border-color: palette(highlight); }"));
    } else if (qobject_cast<QCheckBox*>(&control)) {
        control.setStyleSheet(
            QStringLiteral("QCheckBox::indicator { width: 10px; height: 10px; }"));
    }
}

// Puts the three controls one above the other at `left`, in rows of one
// line of the window's font, as wide as the widest needs; gives where the
// next column starts.
int PlaceThree(int left, std::initializer_list<std::pair<QWidget*, const char*>> controls) {
    int width = 0;
    for (const auto& [control, name] : controls)
        width = std::max(width, NeededWidth(*control));
    int top = 1;
    for (const auto& [control, name] : controls) {
        control->setObjectName(name);
        CompactRow(*control);
        control->setGeometry(left, top, width, 13);
        top += 13;
    }
    return left + width + 2;
}

// Puts `top` above `bottom` at `left`, as wide as the wider one needs; gives
// where the next column starts.
int PlaceColumn(int left, QWidget& top, const char* topName, QWidget& bottom,
                const char* bottomName) {
    const int width = std::max(NeededWidth(top), NeededWidth(bottom));
    const Placed column[] = {{top, topName, left, 2, width, 18},
                             {bottom, bottomName, left, 21, width, 18}};
    Place(column);
    return left + width + 2;
}

} // namespace

void TForm1::BuildToolbarAdditions() {
    Button6.setText(QStringLiteral("适合窗口"));
    Button7.setText(QStringLiteral("智能检测"));
    CheckBox1.setText(QStringLiteral("真实比例"));
    CheckBox2.setText(QStringLiteral("放大镜"));
    Button8.setText(QStringLiteral("清除角点"));
    Button9.setText(QStringLiteral("撤销"));
    Button10.setText(QStringLiteral("重做"));
    Button11.setText(QStringLiteral("原图/结果"));
    Button12.setText(QStringLiteral("向左旋转"));
    Button13.setText(QStringLiteral("向右旋转"));
    BuildDocumentControls();

    // After the links, first the commands used most: finding the sheet and
    // the pages, the page's choices and the text of the PDFs, then the hint;
    // after the hint the rest, which a laptop's screen cuts off and the
    // menus hold. Controls stand three or two to a column, to keep the
    // toolbar short enough for the hint to show on a laptop's screen.
    int left =
        PlaceThree(960, {{&Button7, "Button7"}, {&Button15, "Button15"}, {&Button16, "Button16"}});
    const auto [captionWidth, boxWidth] = m_choiceWidths;
    const Placed choices[] = {
        {Label6, "Label6", left, 3, captionWidth, 17},
        {ComboBox1, "ComboBox1", left + captionWidth, 2, boxWidth, 18},
        {Label7, "Label7", left, 21, captionWidth, 17},
        {ComboBox2, "ComboBox2", left + captionWidth, 21, boxWidth, 18},
    };
    Place(choices);
    left += captionWidth + boxWidth + 2;
    left = PlaceThree(
        left, {{&CheckBox1, "CheckBox1"}, {&CheckBox4, "CheckBox4"}, {&CheckBox3, "CheckBox3"}});
    m_hintLeft = left + 2;
    const Placed hint[] = {{Label5, "Label5", m_hintLeft, 2, 166, 37}};
    Place(hint);
    left = m_hintLeft + 166 + 4;
    left = PlaceColumn(left, CheckBox5, "CheckBox5", Button6, "Button6");
    left = PlaceColumn(left, Button9, "Button9", Button10, "Button10");
    left = PlaceColumn(left, Button11, "Button11", Button8, "Button8");
    left = PlaceColumn(left, Button12, "Button12", Button13, "Button13");
    const Placed loupe[] = {{CheckBox2, "CheckBox2", left, 2, NeededWidth(CheckBox2), 18}};
    Place(loupe);

    Button14.setObjectName("Button14");
    Button14.setText(QStringLiteral("»"));
    Button14.setToolTip(QStringLiteral("窗口放不下的命令"));
    Button14.setFocusPolicy(Qt::NoFocus);
    Button14.setPopupMode(QToolButton::InstantPopup);
    Button14.setMenu(&PopupMenu1);
    Button14.hide();
    PopupMenu1.setObjectName("PopupMenu1");
    connect(&PopupMenu1, &QMenu::aboutToShow, this, &TForm1::FillOverflowMenu);
    Overlay1.setObjectName("Overlay1");
    Label5.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Edit1.setToolTip(QStringLiteral("缩放百分比，按 Enter 缩放（Enter）"));

    const QSettings settings;
    CheckBox1.setChecked(settings.value(WindowSettings::TrueProportions, false).toBool());
    CheckBox2.setChecked(settings.value(WindowSettings::Loupe, true).toBool());

    // Files dropped on the zoom box load like those dropped elsewhere.
    Edit1.setAcceptDrops(false);
    setAcceptDrops(true);
}

int TForm1::ToolbarWidth() const {
    return CheckBox2.geometry().right() + 8;
}

int TForm1::MenuHeight() const {
    return MainMenu1.sizeHint().height();
}

bool TForm1::PlaceOnScreen() {
    const QByteArray saved = QSettings().value(WindowSettings::Geometry).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved))
        return true;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // The whole toolbar, and as much height as the picture may want.
    const QRect available = screen->availableGeometry();
    const QSize size(std::min(ToolbarWidth(), available.width()),
                     std::min(std::max(height(), available.height() * 4 / 5), available.height()));
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    return false;
}
