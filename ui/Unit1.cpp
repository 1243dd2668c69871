#include "ui/Unit1.h"

#include "detect/AutoCorrect.h"
#include "ui/FileTypes.h"
#include "core/Rounding.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QUrl>

const char* const TForm1::MoreSoftwareUrl = ZARQUENT_MORE_SOFTWARE_URL;
const char* const TForm1::ContactUrl = ZARQUENT_CONTACT_URL;
const char* const TForm1::ProgramName = "Zarquent";

namespace {

constexpr int PanelHeight = 41;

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

// Moves a coordinate by one pixel, stopping at the ends of the 32-bit range.
std::int32_t Nudge(std::int32_t value, int by) {
    const std::int64_t moved = std::int64_t{value} + by;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        moved, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, std::filesystem::path workFolder)
    : PaintBox1(this), Panel1(this), Button2(&Panel1), Button1(&Panel1), OpenPictureDialog1(this),
      Button3(&Panel1), SavePictureDialog1(this), Label1(&Panel1), Edit1(&Panel1), Label2(&Panel1),
      Button4(&Panel1), Button5(&Panel1), Label3(&Panel1), Label4(&Panel1),
      m_dialogs(std::move(dialogs)), m_workFolder(std::move(workFolder)) {
    m_corrector.emplace(*this, m_workFolder);
    BuildLayout();
    ConnectEvents();
}

TForm1::~TForm1() = default;

void TForm1::BuildLayout() {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Zarquent图像倾斜校正"));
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

    struct Placed {
        QWidget& widget;
        const char* name;
        int left, top, width, height;
    };
    const Placed placed[] = {
        {Button2, "Button2", 16, 2, 75, 33},  {Button1, "Button1", 136, 2, 75, 33},
        {Button5, "Button5", 248, 2, 75, 33}, {Button3, "Button3", 368, 2, 75, 33},
        {Label2, "Label2", 487, 11, 11, 13},  {Label1, "Label1", 520, 11, 24, 13},
        {Edit1, "Edit1", 560, 8, 49, 21},     {Button4, "Button4", 632, 2, 75, 33},
        {Label3, "Label3", 728, 11, 96, 13},  {Label4, "Label4", 856, 11, 96, 13},
    };
    for (const Placed& p : placed) {
        p.widget.setObjectName(p.name);
        p.widget.setGeometry(p.left, p.top, p.width, p.height);
    }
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

void TForm1::ConnectEvents() {
    const std::pair<QPushButton*, void (TForm1::*)()> clicks[] = {
        {&Button1, &TForm1::Button1Click}, {&Button2, &TForm1::Button2Click},
        {&Button3, &TForm1::Button3Click}, {&Button4, &TForm1::Button4Click},
        {&Button5, &TForm1::Button5Click},
    };
    for (const auto& [button, handler] : clicks) {
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
    }
    Label3.OnClick = [this] { Guarded([this] { Label3Click(); }); };
    Label4.OnClick = [this] { Guarded([this] { Label4Click(); }); };
    // The rounding to device pixels runs inside the guard too: a position
    // beyond 32 bits is an error to show, not one to end the program.
    PaintBox1.OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                   QPointF position) {
        Guarded(
            [&] { PaintBox1MouseDown(button, shift, Round(position.x()), Round(position.y())); });
    };
}

template <class Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        m_dialogs->ShowCritical(this, QString::fromLatin1(ProgramName),
                                QString::fromUtf8(error.what()));
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignAreas();
}

void TForm1::AlignAreas() {
    Panel1.setGeometry(0, 0, width(), PanelHeight);
    PaintBox1.setGeometry(0, PanelHeight, width(), std::max(0, height() - PanelHeight));
}

void TForm1::FormCreate() {
    m_corrector.emplace(*this, m_workFolder);
}

void TForm1::Button1Click() {
    m_corrector->ManualCorrect();
}

void TForm1::Button2Click() {
    if (const auto path = m_dialogs->RunFileDialog(OpenPictureDialog1)) {
        m_corrector->LoadSource(*path);
    }
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, std::int32_t X,
                                std::int32_t Y) {
    m_corrector->PickPoint(X, Y, Edit1.text().toStdString());
}

void TForm1::Button3Click() {
    if (const auto path = m_dialogs->RunFileDialog(SavePictureDialog1)) {
        m_corrector->SaveCurrent(*path);
    }
}

void TForm1::Button4Click() {
    m_corrector->ZoomView(Edit1.text().toStdString());
}

void TForm1::Button5Click() {
    AutoCorrect(*m_corrector);
}

void TForm1::Label3Click() {
    OpenWithShell(QString::fromUtf8(MoreSoftwareUrl));
}

void TForm1::Label4Click() {
    OpenWithShell(QString::fromUtf8(ContactUrl));
}

bool TForm1::OpenWithShell(const QString& FileName) {
    return m_dialogs->OpenUrl(QUrl::fromUserInput(FileName));
}

void TForm1::ClearView(bool WhitePen) {
    PaintBox1.Pen.OnClear(WhitePen);
    const QSize size = PaintBox1.DeviceSize();
    PaintBox1.Rectangle(0, 0, size.width(), size.height());
}

void TForm1::ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) {
    PaintBox1.Draw(Image, TRect{0, 0, Width, Height}, true);
}

void TForm1::MarkPick(std::int32_t X, std::int32_t Y) {
    PaintBox1.Pen.OnMark();
    PaintBox1.Rectangle(Nudge(X, -1), Nudge(Y, -1), Nudge(X, 1), Nudge(Y, 1));
}

void TForm1::ShowInfo(const std::string& Text) {
    m_dialogs->ShowInformation(nullptr, QStringLiteral("提示"), QString::fromStdString(Text));
}
