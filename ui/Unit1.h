#pragma once

#include "core/Corrector.h"
#include "core/ImageView.h"
#include "core/SizeMode.h"
#include "core/WorkFolder.h"
#include "ui/BackgroundWork.h"
#include "ui/DeferredView.h"
#include "ui/Dialogs.h"
#include "ui/FilteredResultCache.h"
#include "ui/EdgeSnap.h"
#include "ui/PageEditor.h"
#include "ui/PageListModel.h"
#include "ui/PickedEdges.h"
#include "ui/TClickLabel.h"
#include "ui/TPageStrip.h"
#include "ui/TPaintBox.h"
#include "ui/TPickOverlay.h"
#include "ui/UndoSteps.h"
#include "page/PageFilter.h"
#include "dewarp/FlattenPage.h"
#include "document/DocumentExport.h"
#include "pdf/PdfDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <QWidget>

class QMimeData;
class QUrl;

// The program's one window: a toolbar across the top and the image area
// below it. Each click and each press in the image area becomes one command
// of the Corrector; the window keeps no picture state of its own beyond how
// the picture is shown (its zoom, the handles, the loupe) and the history of
// the Corrector's states for undo. It is the Corrector's ImageView, drawn on
// PaintBox1. Commands that take long run on a worker thread, one at a time,
// while the window's event loop goes on (see OffThread); meanwhile the window
// reads only its own copies of the picks and pictures.
//
// Positions and sizes are those of the layout at 96 DPI, in Qt's logical
// pixels, which Qt scales to the screen; the image area itself works in
// device pixels. Positions in the image area are canvas pixels (see
// TPaintBox): with the area scrolled they stay positions on the drawn picture.
class TForm1 : public QWidget, public ImageView {
    Q_OBJECT

  public:
    // The dialogs seam answers every question put to the user; workFolder
    // takes the Corrector's work files and must outlive the window. The two
    // check boxes start as the user's settings (QSettings) left them.
    explicit TForm1(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>(),
                    std::filesystem::path workFolder = ProcessWorkFolder());
    ~TForm1() override;

    // Components, children of the window or of Panel1.
    // The menu bar above the client area, holding every command: 文件 编辑
    // 视图 页面 帮助.
    QMenuBar MainMenu1;
    TPaintBox PaintBox1; // the image area
    QFrame Panel1;       // the toolbar
    QPushButton Button2; // load, "载入图像"
    QPushButton Button1; // manual correction, "手动校正"
    QFileDialog OpenPictureDialog1;
    QPushButton Button3; // save, "保存文件"
    QFileDialog SavePictureDialog1;
    QLabel Label1;         // "缩放", caption of the zoom box
    QLineEdit Edit1;       // the zoom box; its text is the zoom percentage
    QLabel Label2;         // "%"
    QPushButton Button4;   // zoom, "缩放"
    QPushButton Button5;   // automatic correction, "自动校正"
    TClickLabel Label3;    // link to MoreSoftwareUrl, "下载更多免费软件"
    TClickLabel Label4;    // link to ContactUrl, "联系作者定做软件"
    QPushButton Button6;   // fit the picture to the area, "适合窗口"
    QPushButton Button7;   // find the sheet, "智能检测"
    QCheckBox CheckBox1;   // true proportions for the corrections, "真实比例"
    QCheckBox CheckBox2;   // the loupe on or off, "放大镜"
    QLabel Label5;         // the hint: the next step, and the zoom of the view
    TPickOverlay Overlay1; // handles, outline and loupe, over PaintBox1
    QPushButton Button8;   // clear the corners, "清除角点"
    QPushButton Button9;   // undo, "撤销"
    QPushButton Button10;  // redo, "重做"
    QPushButton Button11;  // the source with its corners or the result, "原图/结果"
    QPushButton Button12;  // turn a quarter anticlockwise, "向左旋转"
    QPushButton Button13;  // turn a quarter clockwise, "向右旋转"
    // In a window narrower than the toolbar: the commands cut off, "»".
    QToolButton Button14;
    QMenu PopupMenu1;
    QLabel Label6;         // "增强", caption of the page filter
    QComboBox ComboBox1;   // the page filter of the result: 无 白纸 灰度 黑白 自动
    QLabel Label7;         // "纸张", caption of the PDF's paper
    QComboBox ComboBox2;   // the PDF page: 原尺寸 A4 Letter 自动
    QPushButton Button15;  // add photos as pages, "添加页面"
    QPushButton Button16;  // all pages into one PDF, "导出PDF"
    QCheckBox CheckBox3;   // a text layer for the PDFs saved, "识别文字"
    QPushButton Button17;  // stops the export that runs, "取消"
    // A bent sheet is flattened as it is straightened, "展平": the page's own
    // choice for a page at work, else the single picture's setting.
    QCheckBox CheckBox4;
    QCheckBox CheckBox5;   // pages turned upright by their text in the PDFs, "自动转正"
    PageListModel PageList1; // the document's pages, in their order
    TPageStrip ListBox1;   // the pages, as thumbnails, beside the image area
    QFileDialog AddPagesDialog1;
    QFileDialog ExportPdfDialog1;
    // The steps that 撤销 and 重做 go through: picks, drags, detections,
    // turns, clearing and corrections. A load starts it afresh.
    QUndoStack UndoStack1;

    // Handlers. Each runs inside the window's error guard when an event calls
    // it; called directly, what it throws reaches the caller.
    void Button1Click();
    // Starts the picture state afresh: no picture, PickIndex -1.
    void FormCreate();
    void Button2Click();
    // Picks a corner at canvas (X, Y), whatever the button and the modifier
    // keys: every press reaches PickPoint, which counts it and ignores it
    // after the fourth. A press within HandleReach of a handle, once four
    // corners are picked, also starts dragging that handle.
    void PaintBox1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, std::int32_t X,
                            std::int32_t Y);
    // The pointer is over canvas (X, Y): the loupe follows it, and so does a
    // dragged handle, kept within the visible part of the area.
    void PaintBox1MouseMove(Qt::MouseButtons Buttons, std::int32_t X, std::int32_t Y);
    // Releasing the button that started a drag ends it: unless the handle is
    // back where it was pressed, its slot becomes the release point (kept
    // within the visible part of the area) converted at the zoom of the view.
    void PaintBox1MouseUp(Qt::MouseButton Button, std::int32_t X, std::int32_t Y);
    // The pointer has left the visible canvas: the loupe goes.
    void PaintBox1MouseLeave();
    // Keys on the picture: 1 to 4 select that corner, the arrows move the
    // selected one by a pixel of the picture (ten with Shift), as one step
    // that can be undone. True when the key was taken.
    bool PaintBox1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    // The corner (its slot) that the arrow keys move; empty for none.
    std::optional<std::size_t> SelectedCorner() const;
    void Button3Click();
    // Checks the zoom text first: one that is no number, zero, or too large
    // for pixel coordinates throws as the Corrector would, and the view keeps
    // its picture.
    void Button4Click();
    void Button5Click();
    // Puts into the zoom box the largest whole percentage at which the loaded
    // picture fits the image area, and zooms; nothing without a picture.
    void Button6Click();
    // Finds the sheet's outline in the source and picks its four corners; an
    // information box says so when there is none.
    void Button7Click();
    // Loads a file dropped on the window, as the open dialog would.
    void FormDragDrop(const std::string& Path);
    void Label3Click();
    void Label4Click();
    // Forgets the picked corners (PickIndex -1) and shows the source, as one
    // step that can be undone.
    void Button8Click();
    void Button9Click();
    void Button10Click();
    // Shows the result fitted when the source shows, the source at its zoom
    // when the result does; nothing without a result.
    void Button11Click();
    // Turn what is shown by a quarter: the source with its corners, or the
    // result. One step that can be undone.
    void Button12Click();
    void Button13Click();
    // Adds the chosen photos as pages after the last, each with its sheet
    // found; photos that are no pictures are named in an information box.
    void Button15Click();
    void AddPages(const std::vector<std::string>& paths);
    // Opens the photos named when the program started: one is loaded as
    // "载入图像" loads it, several are added as pages as "添加页面" adds
    // them, and the first page added is shown for work.
    void OpenPhotos(const std::vector<std::string>& paths);
    // OpenPhotos as a command of the user's, once the event loop runs, so
    // that the window shows first and a box it may bring has a window.
    void OpenPhotosWhenShown(std::vector<std::string> paths);
    // Writes every page, straightened and filtered, into one PDF in the
    // strip's order; a page without corners is shown instead, to be picked.
    void Button16Click();
    // Shows page `row` of the strip for work: its photo, turn and corners,
    // and its proportions and filter in the toolbar.
    void ShowPage(int row);
    // The page edits of the strip's menu, each one step that can be undone
    // (see PageEditor): the selected pages go, the photo of the page at work
    // with them; they turn, their corners with them; every page takes the
    // proportions, the filter and the flattening chosen in the toolbar.
    void RemoveSelectedPages();
    void TurnSelectedPages(int quarterTurns);
    void ApplyToAllPages();
    // Waits until the thumbnails being made are made and shown.
    void WaitForThumbnails();
    // The document has pages whose present state was never exported.
    bool DocumentUnexported();
    // Asks, when closing would lose work (a result not saved, a document
    // not exported), whether to go on; exports first when the user asks for
    // it. True when the window may close.
    bool ConfirmClose();
    // Asks, when the document holds pages not exported, whether to let them
    // go, or exports them first; true when they may go.
    bool MayDropDocument();

    // The OCR models for the PDFs' text layers when "识别文字" is checked,
    // checked to be installed (MissingOcrLanguageError, which the error box
    // turns into the package to install).
    std::optional<std::string> ChosenOcr() const;
    // Whether the PDFs saved or exported turn their pages upright by their
    // text ("自动转正"), the orientation model checked to be installed
    // (MissingOcrLanguageError, as for ChosenOcr).
    bool ChosenUpright() const;
    // The flattening chosen in the toolbar: Auto when "展平" is checked.
    DewarpMode ChosenDewarp() const;
    // The filter chosen in the toolbar, and the PDF page.
    PageFilterOptions ChosenFilter() const;
    PdfPageOptions ChosenPage() const;
    // The document's pages in the strip's order, the page at work up to date.
    std::vector<DocumentPage> Pages();

    // The width that shows the whole toolbar, in logical pixels.
    int ToolbarWidth() const;
    // The height of the menu bar, above the client area, in logical pixels.
    int MenuHeight() const;
    // The action of a toolbar control's command; null for a control without one.
    QAction* ActionOf(const QWidget& control) const;
    // Starts a new document: the pages go, after the question that closing
    // asks when they were not exported.
    void NewDocument();
    // How the window's Corrector treats pictures: turned upright as their
    // EXIF orientation says.
    static CorrectorOptions Options();

    // Gives the window the size and place it had when it was last closed, or
    // on the first run the whole toolbar's width (at most the screen's
    // available area); true when it was restored. Called before it is shown.
    bool PlaceOnScreen();

    // The file a drop would load: one local file whose name is that of a
    // picture format that opens; empty for anything else.
    static std::optional<std::string> DroppedPicture(const QMimeData& data);
    // The file at the address when it is a local file named as a picture
    // format that opens; empty for anything else.
    static std::optional<std::string> PictureFileAt(const QUrl& url);

    // Opens a document or web address with the desktop's default handler;
    // false when none takes it.
    bool OpenWithShell(const QString& FileName);

    static const char* const MoreSoftwareUrl;
    static const char* const ContactUrl;
    // The caption of the error box.
    static const char* const ProgramName;
    // How near a press must come to a handle's centre to take it, in logical
    // pixels (times the device pixel ratio in device pixels).
    static constexpr double HandleReach = 12;
    // Rings beyond the picture can be scrolled to with this much room round
    // them, in device pixels.
    static constexpr int RingMargin = 24;
    // How far a dragged corner or side looks for a paper edge to snap to, in
    // screen pixels.
    static constexpr double SnapReach = 4;

    // ImageView on PaintBox1, in its device pixels.
    void ClearView(bool WhitePen) override;
    void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) override;
    void MarkPick(std::int32_t X, std::int32_t Y) override;
    void ShowInfo(const std::string& Text) override;

    const Corrector& Core() const { return *m_corrector; }
    // The zoom at which the picture is shown: 100 after a load, the zoom
    // box's percentage after a zoom, the fitted zoom of a result.
    double ViewZoom() const { return m_viewZoom; }
    // The view shows a correction's result rather than the source.
    bool ShowsResult() const { return m_showsResult; }
    // A command is running off the window's thread.
    bool Busy() const { return !m_busyHint.isEmpty(); }
    // The side handles' centres in area pixels, side k from corner k to the
    // next in corner order; empty unless four corners show.
    std::vector<QPointF> SideHandles() const;
    // The edges shaped by a side's drag for the picks as they stand, in
    // source pixels with sides in corner order; the flattening takes them
    // instead of following the edges from the corners. Empty when no drag
    // shaped them.
    std::optional<PageEdges> ShapedEdges() const;

  signals:
    // The export has put `done` of its `total` pages into the PDF; heard on
    // the window's thread while the export waits.
    void ExportProgressed(int done, int total);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    class BusyScope;

    void BuildLayout();
    void BuildToolbarAdditions();
    // The menu of "»": the toolbar's commands that the window cuts off, each
    // doing what its control does.
    void FillOverflowMenu();
    // The document's controls: their texts, items and settings, the strip
    // and the dialogs of pages.
    void BuildDocumentControls();
    // Where the hint stands on the toolbar; whatever stands after it is cut
    // off first in a narrow window.
    int m_hintLeft = 0;
    // The width of the choices' captions and boxes.
    std::pair<int, int> m_choiceWidths;
    void ConnectDocument();
    // The result as the filter makes it, made once for each result and filter.
    const cv::Mat& FilteredResult();
    // Saves what is shown as the result: filtered, and as a PDF page for a
    // PDF name.
    Outcome SaveResultAs(const std::string& path);
    // A drag of files over the strip, or their drop: photos become pages.
    // False for what the strip handles itself.
    bool DropOnStrip(QEvent* event);
    // The toolbar spans the top; the image area fills the rest.
    void AlignAreas();
    void ConnectEvents();
    // The actions of the commands and the menus that hold them.
    void BuildActions();
    // Makes the action of one command in `menu`: its caption, keys, tip (the
    // caption when null) and handler, run as a Command; `control` is the
    // toolbar's control for it, which clicks it and follows its enabled
    // state (a check box holds the checked state that the action mirrors).
    QAction& AddCommand(QMenu& menu, const char* caption, const char* tip,
                        std::initializer_list<const char*> keys, QWidget* control,
                        std::function<void()> handler);
    // Runs one handler; an error that escapes it is shown in the error box
    // and the program goes on. What the handler changed before stays. Either
    // way the handles, the loupe and the hint then show the state as it is.
    template <class Handler> void Guarded(Handler&& handler);
    // A command of the user's: Guarded, unless another command is running
    // (then nothing happens); it clears the notice of the one before.
    void Command(const std::function<void()>& handler);

    // Runs work on a worker thread while the window stays responsive but
    // takes no commands: the busy cursor and hint, the controls disabled. Calls
    // the Corrector makes meanwhile reach the view afterwards, in order; what
    // work throws is thrown here.
    template <class Work> void OffThread(Work&& work);
    // Disables or enables the controls that start commands.
    void EnableCommands(bool on);
    // Ticks a check box and its menu item without running what a click does.
    void CheckQuietly(QCheckBox& box, bool on);

    // The state that an undo step returns to, and putting it back.
    PictureState CurrentState() const;
    void RestoreState(const PictureState& state);
    // Runs a change as one undo step named `what` (pushed when it changed
    // the work, also when it throws half way).
    void AsStep(const char* what, const std::function<void()>& change);

    // Shows the source at the zoom it was last shown at, with its corners.
    void ShowSource();
    // Shows the result at the zoom given, or when none is given whole: at its
    // own size or smaller. drawnWhole: the Corrector has just drawn it at its
    // own size, which need not be drawn again.
    void ShowResult(std::optional<int> percent = std::nullopt, bool drawnWhole = false);
    // The picture that the view shows now: the source or the result.
    cv::Mat ShownPicture() const;
    // Starts the gradient picture of the source for snapping, off the
    // window's thread.
    void PrepareSnapping();
    // Where the dragged corner, or the two corners of the dragged side, go
    // for the pointer where it is: onto the strongest paper edge within
    // SnapReach unless `freely`.
    void MoveDragged(bool freely);
    void Turn(int quarterTurns);
    // The source's copy, size and edges after it turned.
    void AfterTurn();

    // Loads the picture for work; `afresh`: as a new start, without the undo
    // history (a page shown for work keeps it).
    void LoadPicture(const std::string& path, bool afresh = true);
    // No picture at work any more, the undo history kept.
    void ForgetPicture();
    // What the page editor reads and does of the picture at work.
    PageWork WorkForPages();
    // The page at work as the picture state stands.
    DocumentPage WorkAsPage() const;
    // Gives the photo just loaded the page's turn, corners and choices, and
    // fits it to the area.
    void DressPage(const DocumentPage& page);
    // The strip's items after the pages changed: shown while there are pages.
    void AfterPagesChanged();
    // Opens the address, or shows it in an information box when no browser
    // takes it.
    void OpenLink(const char* address);
    SizeMode ChosenSizeMode() const;
    // After a correction: a result that was made is shown at its own size;
    // `flattened`: it was replaced after the Corrector drew it.
    void KeepOutcome(Outcome outcome, bool flattened = false);
    void SetViewZoom(std::string text, double zoom);

    // The corners are shown on the loaded picture: one is loaded and no
    // result covers it.
    bool ShowsPicks() const;
    // The handles' centres in canvas pixels, slot k first; a dragged one at
    // the pointer.
    std::vector<QPointF> HandlePositions() const;
    // The reach of a handle in device pixels.
    double DeviceHandleReach() const;
    // The canvas rectangle that the scroll bars must reach for every ring.
    QRect RingReach(const std::vector<QPointF>& handles) const;
    std::optional<TPickOverlay::Loupe> LoupeAt(QPoint canvasPixel);
    QPoint KeptVisible(QPoint canvasPixel);
    QString HintText() const;
    // Brings the overlay and the hint up to date with the picture state.
    void ShowPickState();

    // The corners of the page at work as its picks give them (corner order):
    // its own sub-pixel corners where the picks are those rounded, as
    // showing the page made them, else the picks themselves.
    QuadF KeptFractions(const QuadF& picks) const;
    // The picture and the picks as they stand; empty with fewer than four.
    // Reads the Corrector: not while a command runs.
    std::optional<PickedEdges::Picks> PicksNow() const;
    // The outline is drawn with curves where the sheet is bent: as the
    // corrections flatten, "展平" on and not in the corner mode.
    bool CurvesOutline() const;
    // The edges as a drag carries them, its corners moved: what the outline
    // shows while the drag lasts.
    std::optional<PageEdges> DraggedEdges() const;

    std::unique_ptr<Dialogs> m_dialogs;
    std::filesystem::path m_workFolder;
    // The Corrector's view: this window, also while a command runs elsewhere.
    DeferredView m_deferred;
    std::optional<Corrector> m_corrector;
    std::vector<std::unique_ptr<QAction>> m_actions;
    std::map<const QWidget*, QAction*> m_actionOf;
    // The menus of the toolbar's two choices, 增强 and 纸张.
    std::map<const QWidget*, QMenu*> m_choiceMenus;
    // What the strip's context menu offers.
    std::vector<QAction*> m_pageActions;
    // Stops the export, while one runs.
    QAction* m_stopAction = nullptr;

    // The zoom of the view, as the text it was applied with and as a number.
    std::string m_viewZoomText = "100";
    double m_viewZoom = 100;
    // The size of the picture loaded last; empty when none is.
    QSize m_loadedSize;
    // A correction's result covers the loaded picture.
    bool m_showsResult = false;
    // The zoom the source was last shown at, for showing it again.
    std::string m_sourceZoomText = "100";
    // The pixels of the result the user saved last; unsaved when another
    // result is current.
    const uchar* m_savedResult = nullptr;
    // The picks as the Corrector held them when it was last idle: while a
    // command runs elsewhere, the window reads these instead.
    std::array<TPoint, 4> m_picks{};
    std::int32_t m_pickIndex = -1;
    // The source's own pixels and the result shown, shared with the
    // Corrector, for the loupe.
    cv::Mat m_source;
    cv::Mat m_result;
    EdgeSnap m_snap;

    struct Drag {
        std::size_t slot; // a corner's slot, or 4 + k for side k in corner order
        QPoint from;      // canvas pixel of the press
        QPoint at;        // canvas pixel where the pointer is now
        Qt::MouseButton button;
        // Where the moved corners go, in source pixels, by slot; empty until
        // the pointer moves.
        std::vector<std::pair<std::size_t, PointF>> moved;
        bool snapped; // an edge moved them from where the pointer put them
        // What the scroll bars reached at the press: kept while the drag
        // lasts, so that the canvas does not move under the pointer.
        QRect reach;
    };
    std::optional<Drag> m_drag;
    // The curved outline's edges: followed, shaped by drags, shown.
    PickedEdges m_edges;
    // The corner that a press on its ring or its number selected.
    std::optional<std::size_t> m_selectedCorner;
    // The area pixel under the pointer while it is over the visible canvas.
    std::optional<QPoint> m_pointer;
    // What the window is busy with; empty when idle.
    QString m_busyHint;
    // Shift or Alt was held at the last move or release of the pointer: a
    // drag places freely, without snapping. Window managers take Alt with a
    // press for moving the window; Shift they leave alone.
    bool m_freely = false;
    // What the last command came to, shown in the hint until the next one.
    QString m_notice;

    // Runs the long commands beside the window.
    BackgroundWork m_work;
    // The strip's viewport, which takes the drops of photos; compared, never
    // called, as events may come while the window is being taken down.
    const QObject* m_stripArea = nullptr;
    // The filtered result, and what it was made of.
    FilteredResultCache m_filtered;
    // The long side of a page's thumbnail in the strip, in logical pixels.
    static constexpr int ThumbnailSide = 96;
    // The document's page edits and the page at work.
    PageEditor m_pages{PageList1, ListBox1, UndoStack1, WorkForPages(), ThumbnailSide};
};
