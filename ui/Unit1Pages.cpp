// The window's document: the page filter of the result, photos added as
// pages in a strip beside the picture, each with its own corners, turn,
// proportions and filter, and all of them exported into one PDF.
#include "ui/Unit1.h"

#include "core/OrderCorners.h"
#include "ocr/OcrLanguages.h"
#include "document/PageOutput.h"
#include "document/PageEngines.h"
#include "ocr/OrientationFinder.h"
#include "core/Rounding.h"
#include "pdf/PageFile.h"
#include "ui/DialogPlaces.h"
#include "ui/UserTexts.h"
#include "ui/Unit1Work.h"
#include "ui/WindowSettings.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

// The filters in the order of the choice's items.
constexpr PageFilter Filters[] = {PageFilter::None, PageFilter::Whiten, PageFilter::Grey,
                                  PageFilter::Bw, PageFilter::Auto};
// Each caption names the filter at the same index of Filters. ChosenFilter turns ComboBox1's index
// into a filter through Filters, and DressPage turns a filter back into an index, so both arrays
// must keep the same length and order.
constexpr const char* FilterCaptions[] = {"无", "白纸", "灰度", "黑白", "自动"};
// The paper sizes pair with PaperCaptions by index in the same way, and ChosenPage reads
// ComboBox2's index through this array.
constexpr PaperSize Papers[] = {PaperSize::True, PaperSize::A4, PaperSize::Letter, PaperSize::Auto};
constexpr const char* PaperCaptions[] = {"原尺寸", "A4", "Letter", "自动"};

// The four picks in corner order, as the corrections take them.
QuadF PicksAsCorners(const std::array<TPoint, 4>& picks) {
    // The picks arrive as const, so a copy is ordered into the corner order the corrections
    // expect.
    std::array<TPoint, 4> ordered = picks;
    OrderCorners(ordered);
    QuadF quad;
    // Whole-pixel picks become the double coordinates of the quad.
    for (std::size_t k = 0; k < 4; ++k)
        quad.corners[k] = {double(ordered[k].x), double(ordered[k].y)};
    return quad;
}

} // namespace

// Measures the choice column before BuildToolbarAdditions places it, since that function reads
// m_choiceWidths. It also extends the filters of SavePictureDialog1 and copies those of
// OpenPictureDialog1, so it needs the dialogs BuildLayout set up.
void TForm1::BuildDocumentControls() {
    const QFontMetrics metrics(font());
    // The caption column is as wide as the wider of its two captions, plus a 4 pixel gap.
    const int captionWidth = 4 + std::max(metrics.horizontalAdvance(QStringLiteral("增强")),
                                          metrics.horizontalAdvance(QStringLiteral("纸张")));
    for (const char* caption : FilterCaptions)
        ComboBox1.addItem(QString::fromUtf8(caption));
    for (const char* caption : PaperCaptions)
        ComboBox2.addItem(QString::fromUtf8(caption));
    // Both boxes take the width of the widest item in either list, so the two rows line up in one
    // column.
    int boxWidth = 0;
    for (const QComboBox* box : {&ComboBox1, &ComboBox2}) {
        for (int k = 0; k < box->count(); ++k)
            boxWidth = std::max(boxWidth, metrics.horizontalAdvance(box->itemText(k)));
    }
    // For example, if the widest item text is 36 pixels, each box is 66 pixels wide.
    boxWidth += 30; // the arrow and the frame
    Label6.setObjectName("Label6");
    Label7.setObjectName("Label7");
    ComboBox1.setObjectName("ComboBox1");
    ComboBox2.setObjectName("ComboBox2");
    Label6.setText(QStringLiteral("增强"));
    Label7.setText(QStringLiteral("纸张"));
    m_choiceWidths = {captionWidth, boxWidth};

    Button15.setObjectName("Button15");
    Button16.setObjectName("Button16");
    Button15.setText(QStringLiteral("添加页面"));
    Button16.setText(QStringLiteral("导出PDF"));
    CheckBox3.setObjectName("CheckBox3");
    CheckBox3.setText(QStringLiteral("识别文字"));
    CheckBox4.setObjectName("CheckBox4");
    CheckBox4.setText(QStringLiteral("展平"));
    CheckBox5.setObjectName("CheckBox5");
    CheckBox5.setText(QStringLiteral("自动转正"));
    ComboBox1.setToolTip(QStringLiteral("校正结果的增强：白纸、灰度、黑白或自动选择"));
    ComboBox2.setToolTip(
        QStringLiteral("PDF 的页面大小：原尺寸（300 dpi）、A4、Letter，或接近时自动取 A4/Letter"));
    const QSettings settings;
    // A stored index outside the list is clamped. With five filters, a saved 7 becomes 4 and a
    // saved -1 becomes 0.
    ComboBox1.setCurrentIndex(std::clamp(settings.value(WindowSettings::PageFilter, 0).toInt(), 0,
                                         ComboBox1.count() - 1));
    ComboBox2.setCurrentIndex(
        std::clamp(settings.value(WindowSettings::PaperSize, 0).toInt(), 0, ComboBox2.count() - 1));
    CheckBox3.setChecked(settings.value(WindowSettings::ReadText, false).toBool());
    CheckBox4.setChecked(settings.value(WindowSettings::Flatten, false).toBool());
    // A page lying sideways is wrong in a PDF with a text layer or without:
    // on unless the user turned it off.
    CheckBox5.setChecked(settings.value(WindowSettings::Upright, true).toBool());

    ListBox1.setObjectName("ListBox1");
    ListBox1.setModel(&PageList1);
    ListBox1.setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    ListBox1.setSpacing(4);
    // The menu is built in ConnectDocument's customContextMenuRequested handler.
    ListBox1.setContextMenuPolicy(Qt::CustomContextMenu);
    // Photos dropped on the strip become pages; a drop elsewhere on the
    // window loads one picture.
    ListBox1.viewport()->installEventFilter(this);
    m_stripArea = ListBox1.viewport();
    // The model calls this when rows are dragged to a new place. The move runs inside Command.
    // moved starts false, so the model is told nothing moved unless m_pages.Move reports that it
    // did.
    PageList1.OnMove = [this](std::vector<int> rows, int before) {
        bool moved = false;
        Command([&] { moved = m_pages.Move(std::move(rows), before); });
        return moved;
    };
    Button17.setObjectName("Button17");
    Button17.setText(QStringLiteral("取消"));
    // The cancel button shows only while an export runs, in place of Button16. The strip shows
    // once AfterPagesChanged finds pages.
    Button17.hide();
    ListBox1.hide();

    // A result saves as a PDF of its one page too.
    SavePictureDialog1.setNameFilters(SavePictureDialog1.nameFilters()
                                      << QStringLiteral("PDF 文档 (*.pdf)"));
    AddPagesDialog1.setObjectName("AddPagesDialog1");
    AddPagesDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets several photos be chosen at once, and each becomes its own page.
    AddPagesDialog1.setFileMode(QFileDialog::ExistingFiles);
    AddPagesDialog1.setNameFilters(OpenPictureDialog1.nameFilters());
    AddPagesDialog1.setWindowTitle(QStringLiteral("添加页面"));
    ExportPdfDialog1.setObjectName("ExportPdfDialog1");
    ExportPdfDialog1.setAcceptMode(QFileDialog::AcceptSave);
    ExportPdfDialog1.setFileMode(QFileDialog::AnyFile);
    ExportPdfDialog1.setOption(QFileDialog::DontConfirmOverwrite, false);
    ExportPdfDialog1.setNameFilters({QStringLiteral("PDF 文档 (*.pdf)")});
    // A name typed without an extension still gets .pdf.
    ExportPdfDialog1.setDefaultSuffix(QStringLiteral("pdf"));
    ExportPdfDialog1.setWindowTitle(QStringLiteral("导出PDF"));
}

void TForm1::ConnectDocument() {
    // Besides storing the choice, a change marks the page being worked on as changed and redraws a
    // shown result at the current zoom, so the new filter is visible at once.
    connect(&ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        QSettings().setValue(WindowSettings::PageFilter, index);
        // The result shows at once as the filter makes it.
        Command([this] {
            if (m_pages.AtWork())
                m_pages.ChoiceChanged("增强");
            if (m_showsResult)
                ShowResult(Round(m_viewZoom));
        });
    });
    // The paper size, text and upright choices are only stored here. They are read when a save or
    // export starts.
    connect(&ComboBox2, &QComboBox::currentIndexChanged, this,
            [](int index) { QSettings().setValue(WindowSettings::PaperSize, index); });
    connect(&CheckBox3, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(WindowSettings::ReadText, on); });
    connect(&CheckBox5, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(WindowSettings::Upright, on); });
    connect(&ListBox1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        Command([this, row = index.row()] { ShowPage(row); });
    });
    // Right-clicking off a row, or while busy, shows nothing. A click on an unselected row makes
    // it current, so the page actions apply to that row. A click inside an existing selection
    // keeps the whole selection.
    connect(&ListBox1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QModelIndex index = ListBox1.indexAt(at);
        if (!index.isValid() || Busy())
            return;
        if (!ListBox1.selectionModel()->isSelected(index))
            ListBox1.setCurrentIndex(index);
        QMenu menu(this);
        for (QAction* action : m_pageActions)
            menu.addAction(action);
        menu.exec(ListBox1.viewport()->mapToGlobal(at));
    });
}

// Only the filter is chosen here; the other options keep their defaults. An empty box gives index
// -1, which the clamp turns into the first filter, None.
PageFilterOptions TForm1::ChosenFilter() const {
    PageFilterOptions options;
    options.filter = Filters[std::clamp(ComboBox1.currentIndex(), 0, int(std::size(Filters)) - 1)];
    return options;
}

// Text reading is off unless CheckBox3 is ticked. When it is on, RequireOcrLanguages runs on the
// calling thread before any page work starts.
std::optional<std::string> TForm1::ChosenOcr() const {
    if (!CheckBox3.isChecked())
        return std::nullopt;
    RequireOcrLanguages(DefaultOcrLanguages);
    return std::string(DefaultOcrLanguages);
}

// The same applies to turning pages upright, which requires the orientation model instead of the
// text languages.
bool TForm1::ChosenUpright() const {
    if (!CheckBox5.isChecked())
        return false;
    RequireOcrLanguages(OrientationModel);
    return true;
}

PdfPageOptions TForm1::ChosenPage() const {
    PdfPageOptions options;
    options.paper = Papers[std::clamp(ComboBox2.currentIndex(), 0, int(std::size(Papers)) - 1)];
    return options;
}

// The filtered picture is cached in m_filtered, keyed by the corrected image and the chosen
// options. It is recomputed off the UI thread only when that key changes. With no filter, the
// cache is dropped and the corrected image itself is returned. The returned reference points into
// the cache.
const cv::Mat& TForm1::FilteredResult() {
    const cv::Mat& result = m_corrector->CurrentImage();
    const PageFilterOptions chosen = ChosenFilter();
    if (chosen.filter == PageFilter::None) {
        m_filtered.Forget();
        return result;
    }
    if (!m_filtered.Holds(result, chosen)) {
        FilteredPage page;
        {
            const BusyScope busy(*this, Hints::Filtering);
            OffThread([&] { page = FilterPage(result, chosen); });
        }
        m_filtered.Keep(result, chosen, std::move(page));
    }
    return m_filtered.Page().picture;
}

// When no corrected image exists, saving falls to the corrector. Otherwise the page is filtered as
// it shows, and text reading and upright turning apply only when the name is a PDF. Done is
// returned once the off-thread save finishes.
Outcome TForm1::SaveResultAs(const std::string& path) {
    const cv::Mat straightened = m_corrector->CurrentImage();
    if (straightened.empty())
        return m_corrector->SaveCurrent(path);
    const PageFilterOptions chosen = ChosenFilter();
    // The page is saved as it shows, filtered once for both.
    FilteredResult();
    FilteredPage filtered = m_filtered.Page();
    // FilteredResult has dropped the cache for None, so the straightened picture itself is wrapped
    // as the page.
    if (chosen.filter == PageFilter::None)
        filtered = {straightened, PageFilter::None, false, std::nullopt, std::nullopt};
    const std::optional<std::string> ocr = IsPdfName(path) ? ChosenOcr() : std::nullopt;
    const bool upright = IsPdfName(path) && ChosenUpright();
    // The extension keeps its case and dot: a source photo.JPG gives .JPG.
    const std::string extension =
        std::filesystem::path(m_corrector->SourcePath()).extension().string();
    const PdfPageOptions paper = ChosenPage();
    const BusyScope busy(*this, ocr ? Hints::SavingWithText : Hints::Saving);
    OffThread([&] {
        // The engines are built inside the work, so they belong to the thread that uses them.
        const PageEngines engines(ocr, upright);
        const PageOutput output{
            chosen, paper, extension, path, false, engines.Reader(), engines.Orientation()};
        // A page that may turn is filtered again after its turn.
        SaveFinishedPage(upright ? FinishPage(straightened, output)
                                 : FinishPage(straightened, filtered, output),
                         output);
    });
    return Outcome::Done;
}

void TForm1::Button15Click() {
    // Nothing selected: Enter does not add the last photos again.
    PrepareDialog(AddPagesDialog1, {});
    // A cancelled dialog returns nothing, which AddPages ignores.
    const std::vector<std::string> chosen = m_dialogs->RunFilesDialog(AddPagesDialog1);
    if (!chosen.empty())
        RememberFolder(chosen.front());
    AddPages(chosen);
}

// Every photo is read off the UI thread with the current filter and thumbnail size. Refused photos
// are listed in one message, and the rest are added in a single call. With 5 paths and 2 refused,
// the notice reports 3 pages added.
void TForm1::AddPages(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    const PageFilterOptions filter = ChosenFilter();
    std::vector<PhotoForPage> read;
    {
        const BusyScope busy(*this, Hints::AddingPages);
        OffThread([&] { read = ReadPhotosForPages(paths, Options(), filter, ThumbnailSide); });
    }
    QStringList refused;
    std::vector<std::pair<DocumentPage, PageListModel::Look>> fresh;
    for (PhotoForPage& photo : read) {
        if (photo.refusal)
            refused << ChineseLoadText(*photo.refusal);
        else
            fresh.emplace_back(std::move(photo.page), std::move(photo.look));
    }
    m_pages.Add(std::move(fresh));
    if (!refused.isEmpty())
        ShowInfo((QString::fromUtf8(Hints::PagesNotAdded) + refused.join('\n')).toStdString());
    m_notice = QString::fromUtf8(Hints::PagesAdded).arg(int(paths.size()) - int(refused.size()));
}

// A single photo loads as the picture to correct. Several photos become pages, and the first new
// one is shown. With 3 pages already, adding 2 more shows row 3.
void TForm1::OpenPhotos(const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        LoadPicture(paths.front());
        return;
    }
    const int first = ListBox1.count();
    AddPages(paths);
    if (ListBox1.count() > first)
        ShowPage(first);
}

// Queued, so the photos open only after the event loop is running, not during start-up.
void TForm1::OpenPhotosWhenShown(std::vector<std::string> paths) {
    if (paths.empty())
        return;
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { Command([&] { OpenPhotos(paths); }); },
        Qt::QueuedConnection);
}

// A true return means the strip's view never sees the event. Drags that start in this application
// fall through to the view, which reorders rows. The event must be a drag enter, move or drop,
// because all of these are QDropEvents.
bool TForm1::DropOnStrip(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    // A drag within the strip reorders it; files from elsewhere are pages.
    if (drop->source() || !drop->mimeData()->hasUrls())
        return false;
    std::vector<std::string> pages;
    for (const QUrl& url : drop->mimeData()->urls()) {
        if (const std::optional<std::string> page = PictureFileAt(url))
            pages.push_back(*page);
    }
    // The drop is refused, but still consumed, when no dropped URL is a picture or when work is
    // under way.
    if (pages.empty() || Busy()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Drag enter and move only accept. A real drop queues AddPages, so the drop returns to its
    // source before the busy work starts.
    if (event->type() == QEvent::Drop) {
        QMetaObject::invokeMethod(
            this, [this, pages] { Command([&] { AddPages(pages); }); }, Qt::QueuedConnection);
    }
    return true;
}

DocumentPage TForm1::WorkAsPage() const {
    DocumentPage page;
    page.source = m_corrector->SourcePath();
    page.turns = m_corrector->SourceTurns();
    // Corners are stored only once PickIndex reaches 3. Before that, page.corners keeps its
    // default.
    if (m_corrector->PickIndex() >= 3)
        page.corners = KeptFractions(PicksAsCorners(m_corrector->PickedPoints()));
    page.edges = ShapedEdges();
    page.size = ChosenSizeMode();
    page.filter = ChosenFilter();
    page.dewarp = ChosenDewarp();
    return page;
}

// Gives the page list its hooks into the window. They let it snapshot the current work, name the
// loaded source, load a source, apply a page's choices, clear the view and react to changes.
PageWork TForm1::WorkForPages() {
    return {[this] { return WorkAsPage(); },
            [this] { return m_corrector ? m_corrector->SourcePath() : std::string(); },
            [this](const std::string& source) {
                LoadPicture(source, false);
                // A load counts as done only if the corrector now holds that exact source and the
                // loaded picture has a size.
                return m_corrector->SourcePath() == source && !m_loadedSize.isEmpty();
            },
            [this](const DocumentPage& page) { DressPage(page); },
            [this] {
                ForgetPicture();
                ClearView(true);
            },
            [this] { AfterPagesChanged(); }};
}

void TForm1::ShowPage(int row) {
    m_pages.Show(row);
}

void TForm1::DressPage(const DocumentPage& page) {
    // The turn is applied before the picks, because the stored corners are in the coordinates of
    // the turned source.
    if (page.turns != 0) {
        m_corrector->TurnSource(page.turns);
        AfterTurn();
    }
    if (page.corners) {
        std::array<TPoint, 4> picks;
        for (std::size_t k = 0; k < 4; ++k)
            picks[k] = {Round(page.corners->corners[k].x), Round(page.corners->corners[k].y)};
        // The edges are restored only together with corners, since they are shaped to the picks.
        m_corrector->RestorePicks(picks, 3);
        if (page.edges)
            m_edges.KeepShaped(PicksNow(), *page.edges);
    }
    // The page's own choices; the settings stay those of the picture.
    CheckQuietly(CheckBox1, page.size.kind == SizeMode::Kind::True);
    // The page's choices are set without signals, so the handlers do not store them as settings or
    // refilter the view.
    CheckQuietly(CheckBox4, page.dewarp != DewarpMode::Off);
    const auto filter = std::find(std::begin(Filters), std::end(Filters), page.filter.filter);
    {
        const QSignalBlocker choice(ComboBox1);
        ComboBox1.setCurrentIndex(int(filter - std::begin(Filters)));
    }
    // Button6Click, the handler of the 适合窗口 button, runs last, once the picture and its choices
    // are in place.
    Button6Click();
}

void TForm1::AfterPagesChanged() {
    const bool shown = PageList1.rowCount() > 0;
    // The layout is redone only when the strip's visibility actually changes.
    if (ListBox1.isVisibleTo(this) != shown) {
        ListBox1.setVisible(shown);
        AlignAreas();
    }
}

void TForm1::RemoveSelectedPages() {
    m_pages.RemoveSelected();
}

void TForm1::TurnSelectedPages(int quarterTurns) {
    m_pages.TurnSelected(quarterTurns);
}

void TForm1::ApplyToAllPages() {
    m_pages.ApplyToAll(ChosenSizeMode(), ChosenFilter(), ChosenDewarp());
}

bool TForm1::DocumentUnexported() {
    return m_pages.Unexported();
}

std::vector<DocumentPage> TForm1::Pages() {
    return m_pages.Pages();
}

void TForm1::WaitForThumbnails() {
    m_pages.WaitForThumbnails();
}

// Returns true when nothing is left unexported or the user chooses to close anyway. Export is
// offered only if every page has corners. Choosing it keeps the document open unless the export
// actually finishes.
bool TForm1::MayDropDocument() {
    if (!DocumentUnexported())
        return true;
    const bool canExport = !PageWithoutCorners(m_pages.Pages());
    switch (m_dialogs->AskToClose(this, QString::fromLatin1(ProgramName),
                                  QString::fromUtf8(Hints::Unexported), canExport)) {
    case Dialogs::CloseChoice::Cancel:
        return false;
    case Dialogs::CloseChoice::Export:
        Button16Click();
        return !DocumentUnexported();
    case Dialogs::CloseChoice::Close:
        break;
    }
    return true;
}

bool TForm1::ConfirmClose() {
    if (!MayDropDocument())
        return false;
    // A result counts as unsaved when its pixel buffer is not the one last saved, so any new
    // result buffer triggers the prompt.
    const bool unsaved =
        m_corrector->HoldsResult() && m_corrector->CurrentImage().data != m_savedResult;
    return !unsaved || m_dialogs->AskToClose(this, QString::fromLatin1(ProgramName),
                                             QString::fromUtf8(Hints::Unsaved),
                                             false) == Dialogs::CloseChoice::Close;
}

void TForm1::NewDocument() {
    // An empty page list is left alone, and a non-empty one is cleared only after MayDropDocument
    // agrees.
    if (PageList1.rowCount() == 0 || !MayDropDocument())
        return;
    m_pages.Clear();
}

void TForm1::Button16Click() {
    const std::vector<DocumentPage> pages = m_pages.Pages();
    if (pages.empty()) {
        ShowInfo(Hints::NoPages);
        return;
    }
    // The first page lacking corners is shown, and its number is given counting from 1. Index 2,
    // for example, is reported as page 3.
    if (const std::optional<std::size_t> missing = PageWithoutCorners(pages)) {
        ShowPage(int(*missing));
        const QString message = QString::fromUtf8(Hints::PageNeedsCorners)
                                    .arg(int(*missing) + 1)
                                    .arg(ShortName(pages[*missing].source));
        ShowInfo(message.toStdString());
        m_notice = message;
        return;
    }
    // The default file name comes from the first page's source. completeBaseName removes only the
    // last suffix, so scan.a.jpg suggests scan.a.pdf.
    const QString first =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(pages.front().source)))
            .completeBaseName();
    PrepareDialog(ExportPdfDialog1, first + QStringLiteral(".pdf"));
    const std::optional<std::string> path = m_dialogs->RunFileDialog(ExportPdfDialog1);
    if (!path)
        return;
    RememberFolder(*path);
    // All choices are read here, on the UI thread, before the work starts.
    const PdfPageOptions paper = ChosenPage();
    const std::optional<std::string> ocr = ChosenOcr();
    const bool upright = ChosenUpright();
    const char* each = ocr ? Hints::ExportingPageWithText : Hints::ExportingPage;
    const int total = int(pages.size());
    try {
        const BusyScope busy(*this, ocr ? Hints::ExportingWithText : Hints::Exporting);
        m_busyHint = QString::fromUtf8(each).arg(1).arg(total);
        ShowPickState();
        // In the place of 导出PDF, which is disabled meanwhile.
        Button17.setGeometry(Button16.geometry());
        Button17.show();
        Button17.raise();
        m_stopAction->setEnabled(true);
        m_work.OnProgress = [this, each, total](int done, int) {
            // The hint names the page being worked on. After the last of 4 pages, done is 4, which
            // is clamped to show 4 of 4.
            m_busyHint = QString::fromUtf8(each).arg(std::min(done + 1, total)).arg(total);
            ShowPickState();
            emit ExportProgressed(done, total);
        };
        // Declared after the BusyScope, so it is destroyed first. The cancel button hides, and the
        // progress hook is dropped, whether the export ends normally or by an exception.
        const auto hide = qScopeGuard([this] {
            Button17.hide();
            m_stopAction->setEnabled(false);
            m_work.OnProgress = nullptr;
        });
        m_work.Start([&](BackgroundWork::Run& run) {
            // The engines of this thread, used by it alone.
            const PageEngines engines(ocr, upright);
            run.ThrowIfCancelled();
            ExportPages(
                *path, pages, paper,
                [&](std::size_t done) {
                    // The last page in, the file is written whole.
                    if (int(done) < total)
                        run.ThrowIfCancelled();
                    run.Progress(int(done), total);
                },
                engines.Reader(), engines.Orientation());
        });
    } catch (const BackgroundWork::WorkCancelled&) {
        m_notice = QString::fromUtf8(Hints::ExportCancelled);
        return;
    }
    // Only the pages that were written are marked exported.
    m_pages.Exported(pages);
    m_notice = QString::fromUtf8(Hints::Saved).arg(ShortName(*path));
}
