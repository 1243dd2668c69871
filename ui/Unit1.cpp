#include "ui/Unit1.h"

#include "detect/AutoCorrect.h"
#include "core/Errors.h"
#include "ui/FileTypes.h"
#include "core/FloatText.h"
#include "core/OrderCorners.h"
#include "ui/PickGeometry.h"
#include "core/Rounding.h"
#include "sheet/FindSheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPalette>
#include <QSettings>
#include <QUrl>

const char* const TForm1::MoreSoftwareUrl = ZARQUENT_MORE_SOFTWARE_URL;
const char* const TForm1::ContactUrl = ZARQUENT_CONTACT_URL;
const char* const TForm1::ProgramName = "Zarquent";

namespace {

constexpr int PanelHeight = 41;

// What the window tells the user that no command of the Corrector says.
namespace Hints {
constexpr const char* NoPicture = "请先载入图像";
constexpr const char* PickCorner = "点选第 %1 个角（共 4 个）";
constexpr const char* AdjustCorners = "可拖动角点调整，然后手动校正";
constexpr const char* Corrected = "校正完成，可保存文件";
constexpr const char* ViewZoom = "视图缩放 %1%";
constexpr const char* Loading = "正在载入…";
constexpr const char* Correcting = "正在校正…";
constexpr const char* Finding = "正在检测纸张…";
constexpr const char* Zooming = "正在缩放…";
constexpr const char* Saving = "正在保存…";
constexpr const char* NoBrowser = "没有找到可以打开链接的浏览器。请在浏览器中打开：\n%1";
} // namespace Hints

// The user's settings, under the organisation and program names.
namespace Settings {
constexpr const char* Loupe = "window/loupe";
constexpr const char* TrueProportions = "window/trueProportions";
} // namespace Settings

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

QString Tip(const char* what, const char* keys) {
    return QString::fromUtf8(what) + QStringLiteral("（") + QString::fromLatin1(keys) +
           QStringLiteral("）");
}

// The zoom text as a percentage, refused as the Corrector would refuse it:
// ConvertError for no number, ZeroDivideError for zero, InvalidOpError when a
// side of the picture drawn at it is no pixel coordinate.
double CheckedZoom(const std::string& text, QSize picture) {
    const double zoom = TextToFloat(text);
    if (zoom == 0)
        throw ZeroDivideError();
    if (!std::isfinite(zoom))
        throw InvalidOpError();
    const double scale = zoom / 100;
    Round(picture.height() * scale);
    Round(picture.width() * scale);
    return zoom;
}

} // namespace

// While a command runs: the busy cursor and its hint, shown before the work
// starts; both go when it ends, however it ends.
class TForm1::BusyScope {
  public:
    BusyScope(TForm1& form, const char* hint) : m_form(form) {
        m_form.m_busyHint = QString::fromUtf8(hint);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_form.ShowPickState();
        m_form.repaint();
    }
    ~BusyScope() {
        m_form.m_busyHint.clear();
        QGuiApplication::restoreOverrideCursor();
        m_form.ShowPickState();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TForm1& m_form;
};

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, std::filesystem::path workFolder)
    : PaintBox1(this), Panel1(this), Button2(&Panel1), Button1(&Panel1), OpenPictureDialog1(this),
      Button3(&Panel1), SavePictureDialog1(this), Label1(&Panel1), Edit1(&Panel1), Label2(&Panel1),
      Button4(&Panel1), Button5(&Panel1), Label3(&Panel1), Label4(&Panel1), Button6(&Panel1),
      Button7(&Panel1), CheckBox1(&Panel1), CheckBox2(&Panel1), Label5(&Panel1),
      Overlay1(&PaintBox1), m_dialogs(std::move(dialogs)), m_workFolder(std::move(workFolder)) {
    m_corrector.emplace(*this, m_workFolder);
    BuildLayout();
    BuildToolbarAdditions();
    ConnectEvents();
    ConnectShortcuts();
    ShowPickState();
}

TForm1::~TForm1() = default;

namespace {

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
    // then the hint. Each pair stands one above the other, so that all of the
    // toolbar fits on a screen 1280 pixels wide.
    const Placed placed[] = {
        {Button6, "Button6", 960, 2, 64, 18},      {Button7, "Button7", 960, 21, 64, 18},
        {CheckBox1, "CheckBox1", 1032, 3, 72, 17}, {CheckBox2, "CheckBox2", 1032, 21, 72, 17},
        {Label5, "Label5", 1112, 2, 166, 37},
    };
    Place(placed);
    for (const Placed& p : placed) {
        // The keyboard reaches them by their shortcuts; the tab order stays
        // that of the controls before them.
        p.widget.setFocusPolicy(Qt::NoFocus);
    }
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

    const QSettings settings;
    CheckBox1.setChecked(settings.value(Settings::TrueProportions, false).toBool());
    CheckBox2.setChecked(settings.value(Settings::Loupe, true).toBool());

    // Files dropped on the zoom box load like those dropped elsewhere.
    Edit1.setAcceptDrops(false);
    setAcceptDrops(true);
}

void TForm1::ConnectEvents() {
    const std::pair<QPushButton*, void (TForm1::*)()> clicks[] = {
        {&Button1, &TForm1::Button1Click}, {&Button2, &TForm1::Button2Click},
        {&Button3, &TForm1::Button3Click}, {&Button4, &TForm1::Button4Click},
        {&Button5, &TForm1::Button5Click}, {&Button6, &TForm1::Button6Click},
        {&Button7, &TForm1::Button7Click},
    };
    for (const auto& [button, handler] : clicks) {
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
    }
    connect(&Edit1, &QLineEdit::returnPressed, this,
            [this] { Guarded([this] { Button4Click(); }); });
    Label3.OnClick = [this] { Guarded([this] { Label3Click(); }); };
    Label4.OnClick = [this] { Guarded([this] { Label4Click(); }); };
    // The rounding to device pixels runs inside the guard too: a position
    // beyond 32 bits is an error to show, not one to end the program.
    PaintBox1.OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                   QPointF position) {
        Guarded(
            [&] { PaintBox1MouseDown(button, shift, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnMouseMove = [this](Qt::MouseButtons buttons, QPointF position) {
        Guarded([&] { PaintBox1MouseMove(buttons, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnMouseUp = [this](Qt::MouseButton button, QPointF position) {
        Guarded([&] { PaintBox1MouseUp(button, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnLeave = [this] { Guarded([this] { PaintBox1MouseLeave(); }); };
    PaintBox1.OnScroll = [this] { ShowPickState(); };

    const std::pair<QCheckBox*, const char*> remembered[] = {
        {&CheckBox1, Settings::TrueProportions}, {&CheckBox2, Settings::Loupe}};
    for (const auto& [box, key] : remembered) {
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            QSettings().setValue(key, on);
            ShowPickState();
        });
    }
}

void TForm1::ConnectShortcuts() {
    const std::pair<const char*, void (TForm1::*)()> keys[] = {
        {"Ctrl+O", &TForm1::Button2Click}, {"Ctrl+S", &TForm1::Button3Click},
        {"Ctrl+M", &TForm1::Button1Click}, {"Ctrl+B", &TForm1::Button5Click},
        {"Ctrl+D", &TForm1::Button7Click}, {"F", &TForm1::Button6Click},
    };
    for (const auto& [sequence, handler] : keys) {
        auto& shortcut =
            m_shortcuts.emplace_back(std::make_unique<QShortcut>(QKeySequence(sequence), this));
        connect(shortcut.get(), &QShortcut::activated, this,
                [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
    }
    auto& loupe = m_shortcuts.emplace_back(std::make_unique<QShortcut>(QKeySequence("L"), this));
    connect(loupe.get(), &QShortcut::activated, &CheckBox2, &QCheckBox::toggle);
}

template <class Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        m_dialogs->ShowCritical(this, QString::fromLatin1(ProgramName),
                                QString::fromUtf8(error.what()));
    }
    ShowPickState();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignAreas();
    ShowPickState();
}

void TForm1::AlignAreas() {
    Panel1.setGeometry(0, 0, width(), PanelHeight);
    PaintBox1.setGeometry(0, PanelHeight, width(), std::max(0, height() - PanelHeight));
    Overlay1.setGeometry(PaintBox1.rect());
}

void TForm1::FormCreate() {
    m_corrector.emplace(*this, m_workFolder);
    m_loadedSize = QSize();
    m_showsResult = false;
    m_drag.reset();
    SetViewZoom("100", 100);
    ShowPickState();
}

void TForm1::SetViewZoom(std::string text, double zoom) {
    m_viewZoomText = std::move(text);
    m_viewZoom = zoom;
}

SizeMode TForm1::ChosenSizeMode() const {
    return CheckBox1.isChecked() ? SizeMode{SizeMode::Kind::True}
                                 : SizeMode{SizeMode::Kind::Corner};
}

void TForm1::KeepOutcome(Outcome outcome) {
    if (outcome != Outcome::Done)
        return;
    m_showsResult = true;
    SetViewZoom("100", 100);
}

void TForm1::Button1Click() {
    const BusyScope busy(*this, Hints::Correcting);
    KeepOutcome(m_corrector->ManualCorrect(ChosenSizeMode()));
}

void TForm1::Button2Click() {
    if (const auto path = m_dialogs->RunFileDialog(OpenPictureDialog1)) {
        LoadPicture(*path);
    }
}

void TForm1::LoadPicture(const std::string& path) {
    const BusyScope busy(*this, Hints::Loading);
    // The picture shows at its own size, and clicks are read at the box's zoom.
    Edit1.setText(QStringLiteral("100"));
    SetViewZoom("100", 100);
    m_loadedSize = QSize();
    m_showsResult = false;
    const Outcome outcome = m_corrector->LoadSource(path);
    if (outcome == Outcome::Done) {
        const cv::Mat& picture = m_corrector->CurrentImage();
        m_loadedSize = QSize(picture.cols, picture.rows);
    } else {
        ShowInfo(MessageOf(outcome));
    }
}

void TForm1::FormDragDrop(const std::string& Path) {
    LoadPicture(Path);
}

void TForm1::PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, std::int32_t X,
                                std::int32_t Y) {
    // Decided before the press counts, so that the fourth pick does not take
    // its own handle.
    const bool adjustable = ShowsPicks() && m_corrector->PickIndex() >= 3 && !m_drag;
    const std::optional<std::size_t> handle =
        adjustable ? HandleNear(HandlePositions(), QPointF(X, Y), HandleReach) : std::nullopt;
    m_corrector->PickPoint(X, Y, Edit1.text().toStdString());
    if (handle)
        m_drag = Drag{*handle, QPoint(X, Y), QPoint(X, Y), Button};
}

void TForm1::PaintBox1MouseMove(Qt::MouseButtons, std::int32_t X, std::int32_t Y) {
    m_pointer = QPoint(X, Y) - PaintBox1.ScrollOffset();
    if (m_drag)
        m_drag->at = KeptVisible(QPoint(X, Y));
}

void TForm1::PaintBox1MouseUp(Qt::MouseButton Button, std::int32_t X, std::int32_t Y) {
    if (!m_drag || Button != m_drag->button)
        return;
    const Drag drag = *m_drag;
    m_drag.reset();
    const QPoint at = KeptVisible(QPoint(X, Y));
    if (at != drag.from)
        m_corrector->MovePoint(drag.slot, at.x(), at.y(), m_viewZoomText);
}

void TForm1::PaintBox1MouseLeave() {
    m_pointer.reset();
}

QPoint TForm1::KeptVisible(QPoint canvasPixel) {
    const QPoint origin = PaintBox1.ScrollOffset();
    const QSize visible = PaintBox1.ViewportSize();
    return QPoint(
        std::clamp(canvasPixel.x(), origin.x(), origin.x() + std::max(0, visible.width() - 1)),
        std::clamp(canvasPixel.y(), origin.y(), origin.y() + std::max(0, visible.height() - 1)));
}

void TForm1::Button3Click() {
    if (const auto path = m_dialogs->RunFileDialog(SavePictureDialog1)) {
        const BusyScope busy(*this, Hints::Saving);
        m_corrector->SaveCurrent(*path);
    }
}

void TForm1::Button4Click() {
    const std::string text = Edit1.text().toStdString();
    const double zoom = CheckedZoom(text, m_loadedSize);
    const BusyScope busy(*this, Hints::Zooming);
    m_corrector->ZoomView(text);
    SetViewZoom(text, zoom);
    m_showsResult = false;
}

void TForm1::Button5Click() {
    const BusyScope busy(*this, Hints::Correcting);
    KeepOutcome(AutoCorrect(*m_corrector, ChosenSizeMode()));
}

void TForm1::Button6Click() {
    if (m_loadedSize.isEmpty())
        return;
    Edit1.setText(QString::number(FitPercentage(m_loadedSize, PaintBox1.DeviceSize())));
    Button4Click();
}

void TForm1::Button7Click() {
    Outcome outcome;
    {
        const BusyScope busy(*this, Hints::Finding);
        outcome = m_corrector->PickOutline(SheetFinder(), Outcome::NoSheet);
    }
    // The handles belong on the picture, not on a result that covers it.
    if (outcome == Outcome::Done && m_showsResult)
        Button4Click();
}

void TForm1::Label3Click() {
    OpenLink(MoreSoftwareUrl);
}

void TForm1::Label4Click() {
    OpenLink(ContactUrl);
}

void TForm1::OpenLink(const char* address) {
    const QString text = QString::fromUtf8(address);
    if (!OpenWithShell(text))
        m_dialogs->ShowInformation(nullptr, QStringLiteral("提示"),
                                   QString::fromUtf8(Hints::NoBrowser).arg(text));
}

bool TForm1::OpenWithShell(const QString& FileName) {
    return m_dialogs->OpenUrl(QUrl::fromUserInput(FileName));
}

std::optional<std::string> TForm1::DroppedPicture(const QMimeData& data) {
    if (!data.hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString file = urls.front().toLocalFile();
    if (!QFileInfo(file).isFile() || !IsPictureName(file))
        return std::nullopt;
    return QFile::encodeName(file).toStdString();
}

namespace {

void AcceptIfPicture(QDropEvent& event) {
    if (TForm1::DroppedPicture(*event.mimeData()))
        event.acceptProposedAction();
    else
        event.ignore();
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    AcceptIfPicture(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    AcceptIfPicture(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = DroppedPicture(*event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Loaded once the drop has finished, so that a box it may show does not
    // hold up the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, path = *path] { Guarded([&] { FormDragDrop(path); }); }, Qt::QueuedConnection);
}

void TForm1::ClearView(bool WhitePen) {
    // Whatever was being dragged was on the picture that goes.
    m_drag.reset();
    PaintBox1.ClearCanvas();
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
    // A box asks for the user's attention, not for patience.
    const bool busy = !m_busyHint.isEmpty();
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    m_dialogs->ShowInformation(nullptr, QStringLiteral("提示"), QString::fromStdString(Text));
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}

bool TForm1::ShowsPicks() const {
    return !m_loadedSize.isEmpty() && !m_showsResult;
}

std::vector<QPointF> TForm1::HandlePositions() const {
    std::vector<QPointF> handles;
    if (!ShowsPicks())
        return handles;
    const std::size_t picked =
        static_cast<std::size_t>(std::clamp(m_corrector->PickIndex() + 1, 0, 4));
    for (std::size_t k = 0; k < picked; ++k) {
        if (m_drag && m_drag->slot == k) {
            handles.emplace_back(m_drag->at);
        } else {
            handles.push_back(CanvasOfSource(m_corrector->PickedPoints()[k], m_viewZoom));
        }
    }
    return handles;
}

std::optional<TPickOverlay::Loupe> TForm1::LoupeAt(QPoint canvasPixel) {
    constexpr int reach = TPickOverlay::LoupeReach;
    TPickOverlay::Loupe loupe;
    loupe.pixels = PaintBox1.Canvas(
        QRect(canvasPixel - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
    // A frame of one pixel round the magnified pixels, and the caption below.
    constexpr int side = TPickOverlay::LoupeSide;
    const QSize box(side + 2, side + 2 + TPickOverlay::CaptionHeight);
    const QRect place =
        PlaceBeside(canvasPixel - PaintBox1.ScrollOffset(), box, PaintBox1.ViewportSize(), 24);
    loupe.frame = QRect(place.topLeft() + QPoint(1, 1), QSize(side, side));
    // The corner that a press would pick here, or that releasing a handle
    // here would move it to.
    const std::string zoom = m_drag ? m_viewZoomText : Edit1.text().toStdString();
    if (const std::optional<TPoint> source = SourceOfCanvas(canvasPixel.x(), canvasPixel.y(), zoom))
        loupe.caption = QStringLiteral("%1, %2").arg(source->x).arg(source->y);
    return loupe;
}

QString TForm1::HintText() const {
    if (!m_busyHint.isEmpty())
        return m_busyHint;
    if (m_loadedSize.isEmpty())
        return QString::fromUtf8(Hints::NoPicture);
    if (m_showsResult)
        return QString::fromUtf8(Hints::Corrected);
    const int picked = std::clamp(m_corrector->PickIndex() + 1, 0, 4);
    if (picked < 4)
        return QString::fromUtf8(Hints::PickCorner).arg(picked + 1);
    return QString::fromUtf8(Hints::AdjustCorners);
}

void TForm1::ShowPickState() {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    Label5.setText(HintText() + QLatin1Char('\n') +
                   QString::fromUtf8(Hints::ViewZoom).arg(locale.toString(m_viewZoom, 'g', 10)));

    const QPointF offset(PaintBox1.ScrollOffset());
    std::vector<QPointF> handles = HandlePositions();
    std::vector<QPointF> outline;
    if (handles.size() == 4) {
        // Corner order, as the manual correction will take the corners.
        std::array<PointF, 4> corners;
        for (std::size_t k = 0; k < 4; ++k)
            corners[k] = {handles[k].x(), handles[k].y()};
        OrderCorners(corners);
        for (const PointF& p : corners)
            outline.push_back(QPointF(p.x, p.y) - offset);
    }
    for (QPointF& handle : handles)
        handle -= offset;

    std::optional<TPickOverlay::Loupe> loupe;
    if (CheckBox2.isChecked() && (m_pointer || m_drag)) {
        // The pointer rests on the area while the canvas may scroll under it.
        const QPoint at = m_drag ? m_drag->at : *m_pointer + PaintBox1.ScrollOffset();
        if (m_drag || PaintBox1.PictureRect().contains(at))
            loupe = LoupeAt(at);
    }
    Overlay1.Show(std::move(handles), std::move(outline), std::move(loupe));
}
