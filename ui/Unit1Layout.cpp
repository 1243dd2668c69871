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
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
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

QString Tip(const char* what, const char* keys) {
    return QString::fromUtf8(what) + QStringLiteral("（") + QString::fromLatin1(keys) +
           QStringLiteral("）");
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
    resize(999, 443);
    AlignAreas();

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

void TForm1::BuildToolbarAdditions() {
    // After the links, in the order of use: fit and find, the two options,
    // the view and the history, then the hint. Each pair stands one above the
    // other, to keep the toolbar short.
    const Placed placed[] = {
        {Button6, "Button6", 960, 2, 64, 18},
        {Button7, "Button7", 960, 21, 64, 18},
        {CheckBox1, "CheckBox1", 1032, 3, 72, 17},
        {CheckBox2, "CheckBox2", 1032, 21, 72, 17},
    };
    Place(placed);
    // Then the view's and the history's buttons, in pairs as wide as their
    // captions need, and the hint after them.
    const struct {
        QPushButton& top;
        const char* topName;
        const char* topText;
        QPushButton* bottom;
        const char* bottomName;
        const char* bottomText;
    } pairs[] = {
        {Button11, "Button11", "原图/结果", &Button8, "Button8", "清除角点"},
        {Button9, "Button9", "撤销", &Button10, "Button10", "重做"},
        {Button12, "Button12", "向左旋转", &Button13, "Button13", "向右旋转"},
    };
    int left = 1107;
    for (const auto& pair : pairs) {
        pair.top.setText(QString::fromUtf8(pair.topText));
        pair.bottom->setText(QString::fromUtf8(pair.bottomText));
        const QFontMetrics metrics(font());
        const int width = 8 + std::max(metrics.horizontalAdvance(pair.top.text()),
                                       metrics.horizontalAdvance(pair.bottom->text()));
        const Placed column[] = {{pair.top, pair.topName, left, 2, width, 18},
                                 {*pair.bottom, pair.bottomName, left, 21, width, 18}};
        Place(column);
        left += width + 2;
    }
    left = BuildDocumentControls(left);
    const Placed hint[] = {{Label5, "Label5", left + 2, 2, 166, 37}};
    Place(hint);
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
    Button6.setText(QStringLiteral("适合窗口"));
    Button7.setText(QStringLiteral("智能检测"));
    CheckBox1.setText(QStringLiteral("真实比例"));
    CheckBox2.setText(QStringLiteral("放大镜"));
    Label5.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Button2.setToolTip(Tip("载入图像", "Ctrl+O"));
    Button1.setToolTip(Tip("手动校正", "Ctrl+M"));
    Button5.setToolTip(Tip("自动校正", "Ctrl+B"));
    Button3.setToolTip(Tip("保存文件", "Ctrl+S"));
    Edit1.setToolTip(Tip("缩放百分比，按 Enter 缩放", "Enter"));
    Button4.setToolTip(Tip("缩放", "Enter"));
    Button6.setToolTip(Tip("适合窗口", "F"));
    Button7.setToolTip(Tip("智能检测纸张的四个角", "Ctrl+D"));
    CheckBox1.setToolTip(QStringLiteral("校正结果取矩形的真实比例，而不是从原点到右下角的矩形"));
    CheckBox2.setToolTip(Tip("放大镜", "L"));
    Button8.setToolTip(Tip("清除所有角点，重新点选", "Esc"));
    Button9.setToolTip(Tip("撤销", "Ctrl+Z"));
    Button10.setToolTip(Tip("重做", "Ctrl+Shift+Z, Ctrl+Y"));
    Button11.setToolTip(Tip("在原图（带角点）和校正结果之间切换", "T"));
    Button12.setToolTip(Tip("向左旋转 90°", "Ctrl+["));
    Button13.setToolTip(Tip("向右旋转 90°", "Ctrl+]"));

    const QSettings settings;
    CheckBox1.setChecked(settings.value(WindowSettings::TrueProportions, false).toBool());
    CheckBox2.setChecked(settings.value(WindowSettings::Loupe, true).toBool());

    // Files dropped on the zoom box load like those dropped elsewhere.
    Edit1.setAcceptDrops(false);
    setAcceptDrops(true);
}

int TForm1::ToolbarWidth() const {
    return Label5.geometry().right() + 8;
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

void TForm1::FillOverflowMenu() {
    PopupMenu1.clear();
    const int limit = Button14.isVisible() ? Button14.x() : width();
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
             &Button6, &Button7, &CheckBox1, &CheckBox2, &Button11, &Button8, &Button9, &Button10,
             &Button12, &Button13, &Button15, &Button16, &CheckBox3}) {
        if (control->geometry().right() < limit)
            continue;
        QAction* action = PopupMenu1.addAction(control->text()); // owned by the menu
        action->setEnabled(control->isEnabled());
        action->setCheckable(control->isCheckable());
        action->setChecked(control->isChecked());
        connect(action, &QAction::triggered, control, &QAbstractButton::click);
    }
    // A choice that is cut off comes as a menu of its items, the chosen one
    // checked.
    for (const auto& [caption, box] : {std::pair{&Label6, &ComboBox1}, std::pair{&Label7, &ComboBox2}}) {
        if (box->geometry().right() < limit)
            continue;
        QMenu* choice = PopupMenu1.addMenu(caption->text()); // owned by the menu
        choice->setEnabled(box->isEnabled());
        for (int k = 0; k < box->count(); ++k) {
            QAction* item = choice->addAction(box->itemText(k));
            item->setCheckable(true);
            item->setChecked(k == box->currentIndex());
            connect(item, &QAction::triggered, box, [box = box, k] { box->setCurrentIndex(k); });
        }
    }
}
