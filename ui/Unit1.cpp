#include "ui/Unit1.h"

#include "core/Errors.h"
#include "core/FloatText.h"
#include "core/OrderCorners.h"
#include "core/Rounding.h"
#include "detect/AutoCorrect.h"
#include "sheet/FindSheet.h"
#include "ui/DialogPlaces.h"
#include "ui/FileTypes.h"
#include "ui/PickGeometry.h"
#include "ui/Unit1Work.h"
#include "ui/UserTexts.h"
#include "ui/WindowSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <limits>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QUrl>

const char* const TForm1::MoreSoftwareUrl = ZARQUENT_MORE_SOFTWARE_URL;
const char* const TForm1::ContactUrl = ZARQUENT_CONTACT_URL;
const char* const TForm1::ProgramName = "Zarquent";

namespace {

constexpr int PanelHeight = 41;
// The width of the strip of pages beside the image area.
constexpr int StripWidth = 136;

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

// A bent sheet's result, straightened onto `quad` (source pixels, corner
// order), becomes the flattened page, as scan flattens it; a flat one and a
// result in the corner mode stay as they are. True when it was replaced.
// `shaped`: the sheet's edges as the outline shows them, taken instead of
// those followed from the quad.
bool FlattenResult(Corrector& corrector, const QuadF& quad, SizeMode mode, DewarpMode dewarp,
                   const std::optional<PageEdges>& shaped = std::nullopt) {
    if (dewarp == DewarpMode::Off || mode.kind == SizeMode::Kind::Corner)
        return false;
    const cv::Size size = corrector.CurrentImage().size();
    const bool trueSize = mode.kind == SizeMode::Kind::True;
    FlatPage flat = shaped ? FlattenPage(corrector.Source(), *shaped, size, trueSize, dewarp)
                           : FlattenPage(corrector.Source(), quad, size, trueSize, dewarp);
    if (flat.picture.empty())
        return false;
    corrector.RestoreCurrent(std::move(flat.picture), true);
    return true;
}

} // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, std::filesystem::path workFolder)
    : MainMenu1(this), PaintBox1(this), Panel1(this), Button2(&Panel1), Button1(&Panel1),
      OpenPictureDialog1(this), Button3(&Panel1), SavePictureDialog1(this), Label1(&Panel1),
      Edit1(&Panel1), Label2(&Panel1), Button4(&Panel1), Button5(&Panel1), Label3(&Panel1),
      Label4(&Panel1), Button6(&Panel1), Button7(&Panel1), CheckBox1(&Panel1), CheckBox2(&Panel1),
      Label5(&Panel1), Overlay1(&PaintBox1), Button8(&Panel1), Button9(&Panel1), Button10(&Panel1),
      Button11(&Panel1), Button12(&Panel1), Button13(&Panel1), Button14(&Panel1), Label6(&Panel1),
      ComboBox1(&Panel1), Label7(&Panel1), ComboBox2(&Panel1), Button15(&Panel1), Button16(&Panel1),
      CheckBox3(&Panel1), Button17(&Panel1), CheckBox4(&Panel1), CheckBox5(&Panel1), ListBox1(this),
      AddPagesDialog1(this), ExportPdfDialog1(this), m_dialogs(std::move(dialogs)),
      m_workFolder(std::move(workFolder)), m_deferred(*this) {
    m_corrector.emplace(m_deferred, m_workFolder, Options());
    BuildLayout();
    BuildToolbarAdditions();
    BuildActions();
    // The client area of the layout, below the menu bar.
    resize(999, 443 + MenuHeight());
    AlignAreas();
    ConnectEvents();
    ConnectDocument();
    ShowPickState();
}

TForm1::~TForm1() {
    // The stack clears itself as it goes, after the actions have gone.
    disconnect(&UndoStack1, nullptr, this, nullptr);
    ListBox1.setModel(nullptr);
}

CorrectorOptions TForm1::Options() {
    // Photos stand as their EXIF orientation says, as `scan` turns them.
    CorrectorOptions options;
    options.upright = true;
    return options;
}

void TForm1::ConnectEvents() {
    connect(&Edit1, &QLineEdit::returnPressed, this, [this] {
        Command([this] { Button4Click(); });
        // The keys go back to the picture, so that F, L and the rest reach
        // their commands without a click.
        PaintBox1.setFocus(Qt::OtherFocusReason);
    });
    Edit1.installEventFilter(this);
    Label3.OnClick = [this] { Guarded([this] { Label3Click(); }); };
    Label4.OnClick = [this] { Guarded([this] { Label4Click(); }); };
    // The rounding to device pixels runs inside the guard too: a position
    // beyond 32 bits is an error to show, not one to end the program.
    PaintBox1.OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                   QPointF position) {
        Guarded(
            [&] { PaintBox1MouseDown(button, shift, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnMouseMove = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers keys,
                                   QPointF position) {
        m_freely = keys & (Qt::AltModifier | Qt::ShiftModifier);
        Guarded([&] { PaintBox1MouseMove(buttons, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers keys,
                                 QPointF position) {
        m_freely = keys & (Qt::AltModifier | Qt::ShiftModifier);
        Guarded([&] { PaintBox1MouseUp(button, Round(position.x()), Round(position.y())); });
    };
    PaintBox1.OnLeave = [this] { Guarded([this] { PaintBox1MouseLeave(); }); };
    PaintBox1.OnScroll = [this] { ShowPickState(); };
    // Tab reaches the picture too, where the arrow keys move a corner.
    PaintBox1.setFocusPolicy(Qt::StrongFocus);
    PaintBox1.installEventFilter(this);
    // The layout's six first, in its order (the automatic correction
    // last although it stands third), then the rest of the toolbar as it
    // reads, the strip and the picture.
    QWidget* const chain[] = {&Button2,   &Button1,   &Button3,   &Edit1,     &Button4,
                              &Button5,   &Button6,   &Button7,   &CheckBox1, &CheckBox2,
                              &Button11,  &Button8,   &Button9,   &Button10,  &Button12,
                              &Button13,  &ComboBox1, &ComboBox2, &Button15,  &Button16,
                              &CheckBox3, &CheckBox4, &CheckBox5, &ListBox1,  &PaintBox1};
    for (std::size_t k = 1; k < std::size(chain); ++k)
        setTabOrder(chain[k - 1], chain[k]);

    connect(&CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // For a page at work the choice is the page's own, a step of its
        // own; the setting is the single picture's.
        if (m_pages.AtWork())
            Command([this] { m_pages.ChoiceChanged("真实比例"); });
        else
            QSettings().setValue(WindowSettings::TrueProportions, on);
        ShowPickState();
    });
    connect(&CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        if (m_pages.AtWork())
            Command([this] { m_pages.ChoiceChanged("展平"); });
        else
            QSettings().setValue(WindowSettings::Flatten, on);
        ShowPickState();
    });
    connect(&CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        QSettings().setValue(WindowSettings::Loupe, on);
        ShowPickState();
    });
    connect(&UndoStack1, &QUndoStack::indexChanged, this, [this] { EnableCommands(!Busy()); });
    EnableCommands(true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &PaintBox1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool taken = false;
        Guarded([&] { taken = PaintBox1KeyDown(key->key(), key->modifiers()); });
        return taken;
    }
    if (watched == m_stripArea &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop))
        return DropOnStrip(event);
    if (watched != &Edit1 ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The box would take these keys as text or as its own undo; the
        // window's shortcuts come first.
        const QKeySequence pressed(key->keyCombination());
        for (const auto& action : m_actions) {
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
    // A zoom is a number: letters are never typed into the box.
    const bool command =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return !command && !key->text().isEmpty() && key->text().front().isLetter();
}

template <class Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::bad_alloc&) {
        m_dialogs->ShowCritical(this, QString::fromLatin1(ProgramName),
                                QString::fromUtf8(Hints::OutOfMemory));
    } catch (const std::exception& error) {
        m_dialogs->ShowCritical(this, QString::fromLatin1(ProgramName), ChineseErrorText(error));
    }
    ShowPickState();
}

void TForm1::Command(const std::function<void()>& handler) {
    // One command at a time: while one runs elsewhere the others wait for
    // the user to ask again.
    if (Busy())
        return;
    m_notice.clear();
    Guarded(handler);
}

void TForm1::EnableCommands(bool on) {
    for (const auto& action : m_actions)
        action->setEnabled(on);
    // The loupe is no command: it can be switched while one runs.
    m_actionOf[&CheckBox2]->setEnabled(true);
    m_stopAction->setEnabled(false);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&Edit1, &ComboBox1, &ComboBox2, &ListBox1})
        control->setEnabled(on);
    m_actionOf[&Button9]->setEnabled(on && UndoStack1.canUndo());
    m_actionOf[&Button10]->setEnabled(on && UndoStack1.canRedo());
    setAcceptDrops(on);
}

void TForm1::CheckQuietly(QCheckBox& box, bool on) {
    const QSignalBlocker quiet(box);
    box.setChecked(on);
    QAction* const action = m_actionOf.at(&box);
    const QSignalBlocker quietAction(action);
    action->setChecked(on);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignAreas();
    ShowPickState();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The title says the hint from the first showing on when the toolbar is cut.
    ShowPickState();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        event->ignore();
        return;
    }
    bool close = false;
    Guarded([&] { close = ConfirmClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    QSettings().setValue(WindowSettings::Geometry, saveGeometry());
    event->accept();
}

void TForm1::AlignAreas() {
    // The menu bar stands above the client area, as a window's menu does.
    const int top = MenuHeight();
    MainMenu1.setGeometry(0, 0, width(), top);
    Panel1.setGeometry(0, top, width(), PanelHeight);
    if (m_hintLeft > 0) {
        // What does not fit whole is not shown: its command is in the menus
        // and in "»". The hint keeps to the window, its lines wrapped.
        const bool all = width() >= ToolbarWidth();
        const int limit = all ? width() : width() - 26;
        bool cut = false;
        for (QWidget* control : Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control == &Button14 || control == &Button17 || control == &Label5)
                continue;
            const bool fits = control->geometry().right() < limit;
            control->setVisible(fits);
            cut = cut || !fits;
        }
        // Too narrow for a few words, the window's title says it instead.
        const int room = limit - m_hintLeft - 2;
        Label5.setVisible(room >= 60);
        Label5.setWordWrap(room < 166);
        Label5.resize(std::clamp(room, 60, 166), Label5.height());
        Button14.setGeometry(width() - 24, 9, 22, 22);
        Button14.setVisible(cut);
        Button14.raise();
    }
    // The strip of pages, while there are any, takes the right of the area.
    const int strip = PageList1.rowCount() == 0 ? 0 : std::min(StripWidth, width() / 3);
    const int below = top + PanelHeight;
    PaintBox1.setGeometry(0, below, width() - strip, std::max(0, height() - below));
    ListBox1.setGeometry(width() - strip, below, strip, std::max(0, height() - below));
    Overlay1.setGeometry(PaintBox1.rect());
}

void TForm1::FormCreate() {
    ForgetPicture();
    UndoStack1.clear();
}

void TForm1::ForgetPicture() {
    m_corrector.emplace(m_deferred, m_workFolder, Options());
    m_selectedCorner.reset();
    m_pages.LeaveWork();
    m_loadedSize = QSize();
    m_showsResult = false;
    m_drag.reset();
    m_source.release();
    m_result.release();
    m_snap.Forget();
    m_savedResult = nullptr;
    SetViewZoom("100", 100);
    m_sourceZoomText = "100";
    ShowPickState();
}

void TForm1::SetViewZoom(std::string text, double zoom) {
    m_viewZoomText = std::move(text);
    m_viewZoom = zoom;
}

DewarpMode TForm1::ChosenDewarp() const {
    return CheckBox4.isChecked() ? DewarpMode::Auto : DewarpMode::Off;
}

SizeMode TForm1::ChosenSizeMode() const {
    return CheckBox1.isChecked() ? SizeMode{SizeMode::Kind::True}
                                 : SizeMode{SizeMode::Kind::Corner};
}

PictureState TForm1::CurrentState() const {
    PictureState state;
    state.points = m_corrector->PickedPoints();
    state.pickIndex = m_corrector->PickIndex();
    state.current = m_corrector->CurrentImage();
    state.holdsResult = m_corrector->HoldsResult();
    state.turns = m_corrector->SourceTurns();
    state.showsResult = m_showsResult;
    return state;
}

void TForm1::RestoreState(const PictureState& state) {
    m_drag.reset();
    if (const int turns = state.turns - m_corrector->SourceTurns(); turns != 0) {
        m_corrector->TurnSource(turns);
        AfterTurn();
    }
    m_corrector->RestorePicks(state.points, state.pickIndex);
    m_corrector->RestoreCurrent(state.current, state.holdsResult);
    if (state.showsResult && state.holdsResult) {
        ShowResult();
    } else {
        ShowSource();
    }
    ShowPickState();
}

void TForm1::AsStep(const char* what, const std::function<void()>& change) {
    PictureState before = CurrentState();
    const auto push = [&] {
        PictureState after = CurrentState();
        if (!after.SameWork(before)) {
            // The step goes back to its own page or picture first.
            UndoStack1.push(
                new StateStep(QString::fromUtf8(what), std::move(before), std::move(after),
                              [this, page = m_pages.AtWork(),
                               source = m_corrector->SourcePath()](const PictureState& state) {
                                  m_pages.BringToWork(page, source);
                                  RestoreState(state);
                              })); // owned by the stack
        }
    };
    try {
        change();
    } catch (...) {
        // What changed before the error is a step like any other.
        push();
        throw;
    }
    push();
}

void TForm1::KeepOutcome(Outcome outcome, bool flattened) {
    if (outcome != Outcome::Done)
        return;
    // The Corrector has drawn the result at its own size; it shows whole.
    ShowResult(std::nullopt, !flattened);
}

void TForm1::ShowSource() {
    m_showsResult = false;
    if (m_loadedSize.isEmpty())
        return;
    Edit1.setText(QString::fromStdString(m_sourceZoomText));
    const double zoom = CheckedZoom(m_sourceZoomText, m_loadedSize);
    m_corrector->ZoomView(m_sourceZoomText);
    SetViewZoom(m_sourceZoomText, zoom);
}

void TForm1::ShowResult(std::optional<int> percent, bool drawnWhole) {
    if (!m_corrector->HoldsResult() || m_corrector->CurrentImage().empty())
        return;
    // As the page filter makes it; the Corrector drew it unfiltered.
    const cv::Mat result = FilteredResult();
    drawnWhole = drawnWhole && result.data == m_corrector->CurrentImage().data;
    const QSize size(result.cols, result.rows);
    const int zoom =
        percent ? *percent : std::min(100, FitPercentage(size, PaintBox1.DeviceSize()));
    m_showsResult = true;
    m_result = result;
    if (!(drawnWhole && zoom == 100)) {
        ClearView(true);
        ShowImage(result, Round(size.width() * (zoom / 100.0)),
                  Round(size.height() * (zoom / 100.0)));
    }
    Edit1.setText(QString::number(zoom));
    SetViewZoom(std::to_string(zoom), zoom);
}

cv::Mat TForm1::ShownPicture() const {
    // The window's own copies: while a command runs elsewhere the Corrector
    // may be replacing its pictures.
    return m_showsResult ? m_result : m_source;
}

void TForm1::PrepareSnapping() {
    m_snap.Prepare(m_source);
}

void TForm1::AfterTurn() {
    m_source = m_corrector->Source();
    if (!m_source.empty())
        m_loadedSize = QSize(m_source.cols, m_source.rows);
    PrepareSnapping();
}

void TForm1::Button1Click() {
    AsStep("手动校正", [&] {
        Outcome outcome;
        bool flattened = false;
        {
            const BusyScope busy(*this, Hints::Correcting);
            const SizeMode mode = ChosenSizeMode();
            const DewarpMode dewarp = ChosenDewarp();
            const std::optional<PageEdges> shaped = ShapedEdges();
            OffThread([&] {
                outcome = m_corrector->ManualCorrect(mode);
                if (outcome != Outcome::Done)
                    return;
                // The correction left the picks in corner order.
                QuadF quad;
                for (std::size_t k = 0; k < 4; ++k) {
                    const TPoint pick = m_corrector->PickedPoints()[k];
                    quad.corners[k] = {double(pick.x), double(pick.y)};
                }
                flattened = FlattenResult(*m_corrector, quad, mode, dewarp, shaped);
            });
        }
        KeepOutcome(outcome, flattened);
    });
}

void TForm1::Button2Click() {
    PrepareDialog(OpenPictureDialog1, {});
    if (const auto path = m_dialogs->RunFileDialog(OpenPictureDialog1)) {
        RememberFolder(*path);
        LoadPicture(*path);
    }
}

void TForm1::LoadPicture(const std::string& path, bool afresh) {
    // The page at work keeps what was done to it before another photo comes.
    m_pages.KeepAtWork();
    Corrector::DecodedSource decoded;
    {
        const BusyScope busy(*this, Hints::Loading);
        // Nothing changes until the file has been read as a picture: a file
        // that fails leaves the picture, its corners and its result as they are.
        QString refusal = RefusalToLoad(path);
        if (refusal.isEmpty()) {
            OffThread([&] { decoded = Corrector::DecodeAhead(path, Options()); });
            if (decoded.picture.empty())
                refusal = NotAPictureToLoad(path);
        }
        if (!refusal.isEmpty()) {
            ShowInfo(refusal.toStdString());
            m_notice = QString::fromUtf8(Hints::NotLoaded).arg(ShortName(path));
            return;
        }
        // The picture shows at its own size, and clicks are read at the box's zoom.
        Edit1.setText(QStringLiteral("100"));
        SetViewZoom("100", 100);
        m_sourceZoomText = "100";
        m_loadedSize = QSize();
        m_showsResult = false;
        m_source.release();
        m_result.release();
        const Outcome outcome = m_corrector->LoadDecoded(std::move(decoded));
        m_selectedCorner.reset();
        if (afresh)
            UndoStack1.clear();
        m_savedResult = nullptr;
        m_pages.LeaveWork();
        if (afresh) {
            // A picture of its own is flattened as its setting says, whatever
            // the page at work before held.
            CheckQuietly(CheckBox4, QSettings().value(WindowSettings::Flatten, false).toBool());
        }
        if (outcome == Outcome::Done) {
            m_source = m_corrector->CurrentImage();
            m_loadedSize = QSize(m_source.cols, m_source.rows);
        } else {
            // Changed between reading and loading.
            ShowInfo(MessageOf(outcome));
        }
    }
    PrepareSnapping();
}

void TForm1::FormDragDrop(const std::string& Path) {
    LoadPicture(Path);
}

void TForm1::Button3Click() {
    PrepareDialog(SavePictureDialog1,
                  SuggestedSaveName(m_corrector->SourcePath(), SavePictureDialog1));
    if (const auto path = m_dialogs->RunFileDialog(SavePictureDialog1)) {
        RememberFolder(*path);
        const Outcome outcome = SaveResultAs(*path);
        if (outcome == Outcome::Done) {
            m_savedResult = m_corrector->CurrentImage().data;
            m_notice = QString::fromUtf8(Hints::Saved).arg(ShortName(*path));
        }
    }
}

void TForm1::Button4Click() {
    const std::string text = Edit1.text().toStdString();
    const double zoom = CheckedZoom(text, m_loadedSize);
    const BusyScope busy(*this, Hints::Zooming);
    m_corrector->ZoomView(text);
    SetViewZoom(text, zoom);
    m_sourceZoomText = text;
    m_showsResult = false;
}

void TForm1::Button5Click() {
    AsStep("自动校正", [&] {
        Outcome outcome;
        bool flattened = false;
        {
            const BusyScope busy(*this, Hints::Correcting);
            const SizeMode mode = ChosenSizeMode();
            const DewarpMode dewarp = ChosenDewarp();
            OffThread([&] {
                // The automatic correction, keeping the border it found.
                const Corrector::OutlineFinder border = BorderFinder();
                std::optional<QuadF> found;
                const auto remember = [&](const cv::Mat& source,
                                          const std::filesystem::path& workFolder) {
                    found = border(source, workFolder);
                    return found;
                };
                outcome = m_corrector->CorrectOutline(remember, Outcome::NoBorder, mode);
                if (outcome == Outcome::Done && found)
                    flattened = FlattenResult(*m_corrector, *found, mode, dewarp);
            });
        }
        KeepOutcome(outcome, flattened);
        if (outcome == Outcome::NoBorder)
            m_notice = QString::fromUtf8(Hints::TryTheSheet);
    });
}

void TForm1::Button6Click() {
    if (m_showsResult) {
        const cv::Mat& result = m_corrector->CurrentImage();
        ShowResult(FitPercentage(QSize(result.cols, result.rows), PaintBox1.DeviceSize()));
        return;
    }
    if (m_loadedSize.isEmpty())
        return;
    Edit1.setText(QString::number(FitPercentage(m_loadedSize, PaintBox1.DeviceSize())));
    Button4Click();
}

void TForm1::Button7Click() {
    AsStep("智能检测", [&] {
        Outcome outcome;
        double confidence = 1;
        const auto find = [&](const cv::Mat& source, const std::filesystem::path&) {
            const std::optional<FoundSheet> found = LocateSheet(source);
            if (found)
                confidence = found->confidence;
            return found ? std::optional(found->outline) : std::nullopt;
        };
        {
            const BusyScope busy(*this, Hints::Finding);
            OffThread([&] { outcome = m_corrector->PickOutline(find, Outcome::NoSheet); });
        }
        // The handles belong on the picture, not on a result that covers it.
        if (outcome == Outcome::Done && m_showsResult)
            ShowSource();
        if (outcome == Outcome::Done && confidence < DoubtfulConfidence) {
            m_notice = QString::fromUtf8(Hints::DoubtfulSheet);
            ShowPickState();
        }
    });
}

void TForm1::Button8Click() {
    if (m_loadedSize.isEmpty())
        return;
    AsStep("清除角点", [&] {
        m_corrector->RestorePicks({}, -1);
        ShowSource();
    });
}

void TForm1::Button9Click() {
    UndoStack1.undo();
}

void TForm1::Button10Click() {
    UndoStack1.redo();
}

void TForm1::Button11Click() {
    if (!m_corrector->HoldsResult())
        return;
    if (m_showsResult) {
        ShowSource();
    } else {
        ShowResult();
    }
}

void TForm1::Button12Click() {
    Turn(-1);
}

void TForm1::Button13Click() {
    Turn(1);
}

void TForm1::Turn(int quarterTurns) {
    if (m_loadedSize.isEmpty())
        return;
    AsStep(quarterTurns < 0 ? "向左旋转" : "向右旋转", [&] {
        if (m_showsResult) {
            m_corrector->TurnResult(quarterTurns);
            ShowResult();
            return;
        }
        m_corrector->TurnSource(quarterTurns);
        AfterTurn();
        ShowSource();
    });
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
