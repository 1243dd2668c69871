// The window's document: the page filter of the result, photos added as
// pages in a strip beside the picture, each with its own corners, turn,
// proportions and filter, and all of them exported into one PDF.
#include "ui/Unit1.h"

#include "core/OrderCorners.h"
#include "ocr/OcrLanguages.h"
#include "document/PageOutput.h"
#include "ocr/Recogniser.h"
#include "core/Rounding.h"
#include "pdf/PageFile.h"
#include "sheet/FindSheet.h"
#include "ui/MatImage.h"
#include "ui/UserTexts.h"
#include "ui/Unit1Work.h"
#include "ui/WindowSettings.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>

#include <opencv2/imgproc.hpp>

namespace {

// The filters in the order of the choice's items.
constexpr PageFilter Filters[] = {PageFilter::None, PageFilter::Whiten, PageFilter::Grey,
                                  PageFilter::Bw, PageFilter::Auto};
constexpr const char* FilterCaptions[] = {"无", "白纸", "灰度", "黑白", "自动"};
constexpr PaperSize Papers[] = {PaperSize::True, PaperSize::A4, PaperSize::Letter,
                                PaperSize::Auto};
constexpr const char* PaperCaptions[] = {"原尺寸", "A4", "Letter", "自动"};

// The long side of a page's thumbnail in the strip, in logical pixels.
constexpr int ThumbnailSide = 96;

QImage Thumbnail(const cv::Mat& picture) {
    if (picture.empty())
        return {};
    const double scale = double(ThumbnailSide) / std::max(picture.cols, picture.rows);
    cv::Mat small;
    cv::resize(picture, small,
               {std::max(1, Round(picture.cols * scale)), std::max(1, Round(picture.rows * scale))},
               0, 0, cv::INTER_AREA);
    const MatImage wrapped(small);
    return wrapped.Image().copy();
}

// The four picks in corner order, as the corrections take them.
QuadF PicksAsCorners(const std::array<TPoint, 4>& picks) {
    std::array<TPoint, 4> ordered = picks;
    OrderCorners(ordered);
    QuadF quad;
    for (std::size_t k = 0; k < 4; ++k)
        quad.corners[k] = {double(ordered[k].x), double(ordered[k].y)};
    return quad;
}

} // namespace

int TForm1::BuildDocumentControls(int left) {
    const QFontMetrics metrics(font());
    const int captionWidth = 4 + std::max(metrics.horizontalAdvance(QStringLiteral("增强")),
                                          metrics.horizontalAdvance(QStringLiteral("纸张")));
    for (const char* caption : FilterCaptions)
        ComboBox1.addItem(QString::fromUtf8(caption));
    for (const char* caption : PaperCaptions)
        ComboBox2.addItem(QString::fromUtf8(caption));
    int boxWidth = 0;
    for (const QComboBox* box : {&ComboBox1, &ComboBox2}) {
        for (int k = 0; k < box->count(); ++k)
            boxWidth = std::max(boxWidth, metrics.horizontalAdvance(box->itemText(k)));
    }
    boxWidth += 30; // the arrow and the frame
    Label6.setObjectName("Label6");
    Label7.setObjectName("Label7");
    ComboBox1.setObjectName("ComboBox1");
    ComboBox2.setObjectName("ComboBox2");
    Label6.setText(QStringLiteral("增强"));
    Label7.setText(QStringLiteral("纸张"));
    Label6.setGeometry(left, 3, captionWidth, 17);
    ComboBox1.setGeometry(left + captionWidth, 2, boxWidth, 18);
    Label7.setGeometry(left, 21, captionWidth, 17);
    ComboBox2.setGeometry(left + captionWidth, 21, boxWidth, 18);
    left += captionWidth + boxWidth + 2;

    Button15.setObjectName("Button15");
    Button16.setObjectName("Button16");
    Button15.setText(QStringLiteral("添加页面"));
    Button16.setText(QStringLiteral("导出PDF"));
    const int buttonWidth = 8 + std::max(metrics.horizontalAdvance(Button15.text()),
                                         metrics.horizontalAdvance(Button16.text()));
    Button15.setGeometry(left, 2, buttonWidth, 18);
    Button16.setGeometry(left, 21, buttonWidth, 18);
    left += buttonWidth + 2;
    CheckBox3.setObjectName("CheckBox3");
    CheckBox3.setText(QStringLiteral("识别文字"));
    CheckBox3.setGeometry(left, 3, 8 + 18 + metrics.horizontalAdvance(CheckBox3.text()), 17);
    CheckBox3.setToolTip(QStringLiteral("保存的 PDF 带文字层，可搜索、可复制（中文和英文）"));
    left += CheckBox3.width() + 2;

    ComboBox1.setToolTip(QStringLiteral("校正结果的增强：白纸、灰度、黑白或自动选择"));
    ComboBox2.setToolTip(QStringLiteral("PDF 的页面大小：原尺寸（300 dpi）、A4、Letter，或接近时自动取 A4/Letter"));
    Button15.setToolTip(QStringLiteral("把照片添加为文档的页面（Ctrl+Shift+O）"));
    Button16.setToolTip(QStringLiteral("把所有页面校正后导出为一个 PDF（Ctrl+E）"));
    for (QWidget* widget : std::initializer_list<QWidget*>{&ComboBox1, &ComboBox2, &Button15,
                                                            &Button16, &CheckBox3}) {
        widget->setFocusPolicy(Qt::NoFocus);
    }

    const QSettings settings;
    ComboBox1.setCurrentIndex(
        std::clamp(settings.value(WindowSettings::PageFilter, 0).toInt(), 0, ComboBox1.count() - 1));
    ComboBox2.setCurrentIndex(
        std::clamp(settings.value(WindowSettings::PaperSize, 0).toInt(), 0, ComboBox2.count() - 1));
    CheckBox3.setChecked(settings.value(WindowSettings::ReadText, false).toBool());

    ListBox1.setObjectName("ListBox1");
    ListBox1.setViewMode(QListView::IconMode);
    ListBox1.setFlow(QListView::TopToBottom);
    ListBox1.setWrapping(false);
    ListBox1.setMovement(QListView::Snap);
    ListBox1.setDragDropMode(QAbstractItemView::InternalMove);
    ListBox1.setDefaultDropAction(Qt::MoveAction);
    ListBox1.setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1.setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    ListBox1.setSpacing(4);
    ListBox1.setWordWrap(true);
    // Reached by a click, not in the toolbar's tab order.
    ListBox1.setFocusPolicy(Qt::ClickFocus);
    // Photos dropped on the strip become pages; a drop elsewhere on the
    // window loads one picture.
    ListBox1.setAcceptDrops(true);
    ListBox1.viewport()->setAcceptDrops(true);
    ListBox1.viewport()->installEventFilter(this);
    m_stripArea = ListBox1.viewport();
    ListBox1.hide();

    // A result saves as a PDF of its one page too.
    SavePictureDialog1.setNameFilters(SavePictureDialog1.nameFilters()
                                      << QStringLiteral("PDF 文档 (*.pdf)"));
    AddPagesDialog1.setObjectName("AddPagesDialog1");
    AddPagesDialog1.setAcceptMode(QFileDialog::AcceptOpen);
    AddPagesDialog1.setFileMode(QFileDialog::ExistingFiles);
    AddPagesDialog1.setNameFilters(OpenPictureDialog1.nameFilters());
    AddPagesDialog1.setWindowTitle(QStringLiteral("添加页面"));
    ExportPdfDialog1.setObjectName("ExportPdfDialog1");
    ExportPdfDialog1.setAcceptMode(QFileDialog::AcceptSave);
    ExportPdfDialog1.setFileMode(QFileDialog::AnyFile);
    ExportPdfDialog1.setOption(QFileDialog::DontConfirmOverwrite, false);
    ExportPdfDialog1.setNameFilters({QStringLiteral("PDF 文档 (*.pdf)")});
    ExportPdfDialog1.setDefaultSuffix(QStringLiteral("pdf"));
    ExportPdfDialog1.setWindowTitle(QStringLiteral("导出PDF"));
    return left;
}

void TForm1::ConnectDocument() {
    connect(&ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        QSettings().setValue(WindowSettings::PageFilter, index);
        // The result shows at once as the filter makes it.
        Command([this] {
            if (m_showsResult)
                ShowResult(Round(m_viewZoom));
        });
    });
    connect(&ComboBox2, &QComboBox::currentIndexChanged, this,
            [](int index) { QSettings().setValue(WindowSettings::PaperSize, index); });
    connect(&CheckBox3, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(WindowSettings::ReadText, on); });
    connect(&Button15, &QPushButton::clicked, this, [this] { Command([this] { Button15Click(); }); });
    connect(&Button16, &QPushButton::clicked, this, [this] { Command([this] { Button16Click(); }); });
    connect(&ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Command([this, item] { ShowPage(ListBox1.row(item)); });
    });
    // A drag in the strip reorders the pages: the items carry their ids.
    connect(ListBox1.model(), &QAbstractItemModel::rowsMoved, this, [this] {
        std::vector<PageEntry> ordered;
        for (int row = 0; row < ListBox1.count(); ++row) {
            const int id = ListBox1.item(row)->data(Qt::UserRole).toInt();
            const auto it = std::find_if(m_pages.begin(), m_pages.end(),
                                         [id](const PageEntry& entry) { return entry.id == id; });
            if (it != m_pages.end())
                ordered.push_back(std::move(*it));
        }
        m_pages = std::move(ordered);
        for (int row = 0; row < ListBox1.count(); ++row)
            ShowPageItem(row);
    });
    auto& remove =
        m_shortcuts.emplace_back(std::make_unique<QShortcut>(QKeySequence::Delete, &ListBox1));
    remove->setContext(Qt::WidgetShortcut);
    connect(remove.get(), &QShortcut::activated, this,
            [this] { Command([this] { RemoveSelectedPages(); }); });
}

PageFilterOptions TForm1::ChosenFilter() const {
    PageFilterOptions options;
    options.filter = Filters[std::clamp(ComboBox1.currentIndex(), 0, int(std::size(Filters)) - 1)];
    return options;
}

std::optional<std::string> TForm1::ChosenOcr() const {
    if (!CheckBox3.isChecked())
        return std::nullopt;
    const std::vector<std::string> missing = MissingOcrLanguages(DefaultOcrLanguages);
    if (!missing.empty()) {
        QStringList packages;
        for (const std::string& language : missing)
            packages << QString::fromStdString(OcrLanguagePackage(language));
        throw std::runtime_error(
            QString::fromUtf8(Hints::NoOcrModels).arg(packages.join(QStringLiteral("、"))).toStdString());
    }
    return std::string(DefaultOcrLanguages);
}

PdfPageOptions TForm1::ChosenPage() const {
    PdfPageOptions options;
    options.paper = Papers[std::clamp(ComboBox2.currentIndex(), 0, int(std::size(Papers)) - 1)];
    return options;
}

const cv::Mat& TForm1::FilteredResult() {
    const cv::Mat& result = m_corrector->CurrentImage();
    const PageFilterOptions chosen = ChosenFilter();
    if (chosen.filter == PageFilter::None) {
        m_filtered = {};
        m_filteredFrom = nullptr;
        return result;
    }
    if (m_filteredFrom != result.data || m_filteredWith.filter != chosen.filter ||
        m_filteredSize != result.size()) {
        FilteredPage page;
        {
            const BusyScope busy(*this, Hints::Filtering);
            OffThread([&] { page = FilterPage(result, chosen); });
        }
        m_filtered = std::move(page);
        m_filteredFrom = result.data;
        m_filteredSize = result.size();
        m_filteredWith = chosen;
    }
    return m_filtered.picture;
}

Outcome TForm1::SaveResultAs(const std::string& path) {
    const cv::Mat straightened = m_corrector->CurrentImage();
    if (straightened.empty())
        return m_corrector->SaveCurrent(path);
    const PageFilterOptions chosen = ChosenFilter();
    // The page is saved as it shows, filtered once for both.
    FilteredResult();
    FilteredPage filtered = m_filtered;
    if (chosen.filter == PageFilter::None)
        filtered = {straightened, PageFilter::None, false, std::nullopt, std::nullopt};
    const std::optional<std::string> ocr = IsPdfName(path) ? ChosenOcr() : std::nullopt;
    const std::string extension =
        std::filesystem::path(m_corrector->SourcePath()).extension().string();
    const PdfPageOptions paper = ChosenPage();
    const BusyScope busy(*this, ocr ? Hints::SavingWithText : Hints::Saving);
    OffThread([&] {
        std::optional<Recogniser> recogniser;
        if (ocr)
            recogniser.emplace(*ocr);
        const PageOutput output{chosen, paper, extension, path, false,
                                recogniser ? &*recogniser : nullptr};
        SaveFinishedPage(FinishPage(straightened, filtered, output), output);
    });
    return Outcome::Done;
}

void TForm1::Button15Click() {
    AddPages(m_dialogs->RunFilesDialog(AddPagesDialog1));
}

void TForm1::AddPages(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    struct Added {
        std::string path;
        QString refusal;
        std::optional<QuadF> corners;
        QImage thumbnail;
    };
    std::vector<Added> added;
    for (const std::string& path : paths)
        added.push_back({path, RefusalToLoad(path), std::nullopt, {}});
    {
        const BusyScope busy(*this, Hints::AddingPages);
        // One photo in memory at a time: each is decoded, searched and
        // shrunk to its thumbnail before the next.
        OffThread([&] {
            for (Added& page : added) {
                if (!page.refusal.isEmpty())
                    continue;
                const Corrector::DecodedSource decoded =
                    Corrector::DecodeAhead(page.path, Options());
                if (decoded.picture.empty())
                    continue;
                page.thumbnail = Thumbnail(decoded.picture);
                page.corners = FindSheet(decoded.picture);
            }
        });
    }
    QStringList refused;
    for (Added& page : added) {
        if (page.refusal.isEmpty() && page.thumbnail.isNull())
            page.refusal = NotAPictureToLoad(page.path);
        if (!page.refusal.isEmpty()) {
            refused << page.refusal;
            continue;
        }
        PageEntry entry;
        entry.id = m_nextPageId++;
        entry.thumbnail = page.thumbnail;
        entry.page.source = page.path;
        entry.page.corners = page.corners;
        entry.page.size = ChosenSizeMode();
        entry.page.filter = ChosenFilter();
        m_pages.push_back(std::move(entry));
        auto* item = new QListWidgetItem(&ListBox1); // owned by the strip
        item->setData(Qt::UserRole, m_pages.back().id);
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
        ShowPageItem(ListBox1.count() - 1);
    }
    ListBox1.setVisible(!m_pages.empty());
    AlignAreas();
    if (!refused.isEmpty())
        ShowInfo((QString::fromUtf8(Hints::PagesNotAdded) + refused.join('\n')).toStdString());
    m_notice = QString::fromUtf8(Hints::PagesAdded).arg(int(paths.size()) - int(refused.size()));
}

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

void TForm1::OpenPhotosWhenShown(std::vector<std::string> paths) {
    if (paths.empty())
        return;
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { Command([&] { OpenPhotos(paths); }); },
        Qt::QueuedConnection);
}

void TForm1::ShowPageItem(int row) {
    QListWidgetItem* item = ListBox1.item(row);
    const int id = item->data(Qt::UserRole).toInt();
    const auto it = std::find_if(m_pages.begin(), m_pages.end(),
                                 [id](const PageEntry& entry) { return entry.id == id; });
    if (it == m_pages.end())
        return;
    QString caption = QString::number(row + 1) + QStringLiteral(" ") +
                      ShortName(it->page.source);
    if (!it->page.corners)
        caption += QStringLiteral("\n") + QString::fromUtf8(Hints::PageWithoutSheet);
    item->setText(caption);
    item->setIcon(QIcon(QPixmap::fromImage(it->thumbnail)));
    item->setForeground(it->page.corners ? palette().color(QPalette::Text) : QColor(200, 0, 0));
}

void TForm1::KeepPageAtWork() {
    if (!m_pageAtWork)
        return;
    const auto it = std::find_if(m_pages.begin(), m_pages.end(), [this](const PageEntry& entry) {
        return entry.id == *m_pageAtWork;
    });
    if (it == m_pages.end() || m_corrector->SourcePath() != it->page.source)
        return;
    DocumentPage& page = it->page;
    page.turns = m_corrector->SourceTurns();
    if (m_corrector->PickIndex() >= 3)
        page.corners = PicksAsCorners(m_corrector->PickedPoints());
    else
        page.corners.reset();
    page.size = ChosenSizeMode();
    page.filter = ChosenFilter();
    ShowPageItem(int(it - m_pages.begin()));
}

void TForm1::ShowPage(int row) {
    if (row < 0 || row >= int(m_pages.size()))
        return;
    KeepPageAtWork();
    const PageEntry entry = m_pages[row];
    LoadPicture(entry.page.source);
    if (m_corrector->SourcePath() != entry.page.source || m_loadedSize.isEmpty())
        return; // the photo can no longer be read; the load said why
    m_pageAtWork = entry.id;
    if (entry.page.turns != 0) {
        m_corrector->TurnSource(entry.page.turns);
        AfterTurn();
    }
    if (entry.page.corners) {
        std::array<TPoint, 4> picks;
        for (std::size_t k = 0; k < 4; ++k)
            picks[k] = {Round(entry.page.corners->corners[k].x),
                        Round(entry.page.corners->corners[k].y)};
        m_corrector->RestorePicks(picks, 3);
    }
    CheckBox1.setChecked(entry.page.size.kind == SizeMode::Kind::True);
    const auto filter = std::find(std::begin(Filters), std::end(Filters), entry.page.filter.filter);
    ComboBox1.setCurrentIndex(int(filter - std::begin(Filters)));
    Button6Click();
    ListBox1.setCurrentRow(row);
}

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
    if (pages.empty() || Busy()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        QMetaObject::invokeMethod(
            this, [this, pages] { Command([&] { AddPages(pages); }); }, Qt::QueuedConnection);
    }
    return true;
}

void TForm1::RemoveSelectedPages() {
    for (QListWidgetItem* item : ListBox1.selectedItems()) {
        const int id = item->data(Qt::UserRole).toInt();
        std::erase_if(m_pages, [id](const PageEntry& entry) { return entry.id == id; });
        if (m_pageAtWork == id)
            m_pageAtWork.reset();
        delete item; // the strip lets it go
    }
    for (int row = 0; row < ListBox1.count(); ++row)
        ShowPageItem(row);
    ListBox1.setVisible(!m_pages.empty());
    AlignAreas();
}

std::vector<DocumentPage> TForm1::Pages() {
    KeepPageAtWork();
    std::vector<DocumentPage> pages;
    for (const PageEntry& entry : m_pages)
        pages.push_back(entry.page);
    return pages;
}

void TForm1::Button16Click() {
    const std::vector<DocumentPage> pages = Pages();
    if (pages.empty()) {
        ShowInfo(Hints::NoPages);
        return;
    }
    if (const std::optional<std::size_t> missing = PageWithoutCorners(pages)) {
        ShowPage(int(*missing));
        ShowInfo(QString::fromUtf8(Hints::PageNeedsCorners)
                     .arg(int(*missing) + 1)
                     .toStdString());
        return;
    }
    const std::optional<std::string> path = m_dialogs->RunFileDialog(ExportPdfDialog1);
    if (!path)
        return;
    const PdfPageOptions paper = ChosenPage();
    const std::optional<std::string> ocr = ChosenOcr();
    {
        const BusyScope busy(*this, ocr ? Hints::ExportingWithText : Hints::Exporting);
        OffThread([&] {
            std::optional<Recogniser> recogniser;
            if (ocr)
                recogniser.emplace(*ocr);
            ExportPages(*path, pages, paper, {}, recogniser ? &*recogniser : nullptr);
        });
    }
    m_notice = QString::fromUtf8(Hints::Saved).arg(ShortName(*path));
}
