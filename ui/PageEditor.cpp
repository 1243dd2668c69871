/*
 * Carries out the document's page edits on the page list model, each change as one step of the
 * undo stack, and keeps the photo loaded in the window tied to its page's row. AsStep snapshots
 * the model's state before and after a change and pushes a step only when the pages differ.
 * Restore puts a snapshot back, remakes thumbnails and reopens the page at work if the step
 * changed it. KeepAtWork writes the window's picture state into its row and runs before snapshots
 * and reads, so edits made in the window are not lost. Thumbnails come back through
 * m_thumbnails.OnMade.
 */
#include "ui/PageEditor.h"

#include "core/Rounding.h"
#include "sheet/FindSheet.h"
#include "ui/MatImage.h"
#include "ui/TPageStrip.h"
#include "ui/UndoSteps.h"

#include <algorithm>

#include <QCoreApplication>
#include <QItemSelection>
#include <QUndoStack>

#include <opencv2/imgproc.hpp>

namespace {

// The picture shrunk to `side` pixels on its long side.
QImage Thumbnail(const cv::Mat& picture, int side) {
    // The long side becomes `side`: 4000 x 3000 with side 256 gives scale 0.064 and 256 x 192. The
    // max(1, ...) keeps a thin picture from rounding to zero, as 4000 x 5 would (0.32 rounds to
    // 0).
    const double scale = double(side) / std::max(picture.cols, picture.rows);
    cv::Mat small;
    cv::resize(picture, small,
               {std::max(1, Round(picture.cols * scale)), std::max(1, Round(picture.rows * scale))},
               0, 0, cv::INTER_AREA);
    // MatImage only borrows `small`'s pixels, so the image is copied before `small` goes out of
    // scope.
    const MatImage wrapped(small);
    return wrapped.Image().copy();
}

} // namespace

std::vector<PhotoForPage> ReadPhotosForPages(const std::vector<std::string>& paths,
                                             const CorrectorOptions& options,
                                             const PageFilterOptions& filter, int side) {
    std::vector<PhotoForPage> read;
    for (const std::string& path : paths) {
        // Decoding is tried only when RefuseToLoad has no objection. A refused photo keeps an
        // empty page and look. Each decoded picture dies at the end of its iteration.
        PhotoForPage photo{path, RefuseToLoad(path), {}, {}};
        if (!photo.refusal) {
            const Corrector::DecodedSource decoded = Corrector::DecodeAhead(path, options);
            if (decoded.picture.empty()) {
                photo.refusal = FileError{FileError::What::NotAPicture, path};
            } else {
                photo.look = {Thumbnail(decoded.picture, side),
                              QSize(decoded.picture.cols, decoded.picture.rows)};
                photo.page = PageOfPhoto(path, FindSheet(decoded.picture), filter);
            }
        }
        read.push_back(std::move(photo));
    }
    return read;
}

PageEditor::PageEditor(PageListModel& pages, TPageStrip& strip, QUndoStack& steps, PageWork work,
                       int thumbnailSide)
    : m_pages(pages), m_strip(strip), m_steps(steps), m_work(std::move(work)),
      m_thumbnails(thumbnailSide) {
    // A thumbnail made from an older version of the page, or for a page since removed, is dropped.
    // Replace is given the page unchanged, so only the look changes.
    m_thumbnails.OnMade = [this](const DocumentPage& page, const QImage& thumbnail) {
        // Kept only while the page is still as it was made from.
        const std::optional<int> row = m_pages.RowOf(page.id);
        if (!row || !SamePage(m_pages.PageAt(*row), page))
            return;
        PageListModel::Look look = m_pages.LookAt(*row);
        look.thumbnail = thumbnail;
        m_pages.Replace(*row, m_pages.PageAt(*row), std::move(look));
    };
}

// Nothing is written when no page is at work, its row is gone, the window holds another photo, or
// the page is unchanged.
void PageEditor::KeepAtWork() {
    if (!m_atWork)
        return;
    const std::optional<int> row = m_pages.RowOf(*m_atWork);
    if (!row)
        return;
    const DocumentPage& kept = m_pages.PageAt(*row);
    if (m_work.source() != kept.source)
        return;
    const DocumentPage now = m_work.asPage();
    if (SamePage(now, kept))
        return;
    PageListModel::Look look = m_pages.LookAt(*row);
    // The old thumbnail is turned by the difference in turns at once (kept 1, now 3: turned by 2),
    // so the strip shows the new direction until the remade one arrives.
    look.thumbnail = TurnedThumbnail(look.thumbnail, now.turns - kept.turns);
    m_pages.Replace(*row, now, std::move(look));
    m_thumbnails.Make(m_pages.PageAt(*row));
}

void PageEditor::Show(int row) {
    if (row < 0 || row >= m_pages.rowCount())
        return;
    KeepAtWork();
    Open(row);
}

void PageEditor::Open(int row) {
    const DocumentPage page = m_pages.PageAt(row);
    // When the photo cannot be loaded, m_atWork and the strip's current row stay as they were.
    if (!m_work.load(page.source))
        return;
    m_atWork = page.id;
    m_work.dress(page);
    m_strip.setCurrentRow(row);
}

void PageEditor::BringToWork(std::optional<PageId> page, const std::string& source) {
    if (page) {
        if (m_atWork == page)
            return;
        if (const std::optional<int> row = m_pages.RowOf(*page))
            Show(*row);
        return;
    }
    // Without a page, the photo is reloaded only when a page is at work or a different photo is
    // loaded.
    if (m_atWork || m_work.source() != source) {
        KeepAtWork();
        m_work.load(source);
    }
}

void PageEditor::AsStep(const char* what, const std::function<void()>& change) {
    // Kept first, so `before` already holds the window's edits and they are not folded into this
    // step.
    KeepAtWork();
    PageListModel::State before = m_pages.Current();
    change();
    PageListModel::State after = m_pages.Current();
    const std::vector<DocumentPage>& was = before.document.Pages();
    const std::vector<DocumentPage>& now = after.document.Pages();
    // Pages are compared by id and SamePage, so a change of looks alone makes no step. The window
    // is still told of the change.
    const bool same = std::equal(was.begin(), was.end(), now.begin(), now.end(),
                                 [](const DocumentPage& a, const DocumentPage& b) {
                                     return a.id == b.id && SamePage(a, b);
                                 });
    m_work.changed();
    if (!same)
        Push(what, std::move(before), std::move(after));
}

void PageEditor::Push(const char* what, PageListModel::State before, PageListModel::State after) {
    m_steps.push(new ChangeStep(
        QString::fromUtf8(what), [this, before = std::move(before)] { Restore(before); },
        [this, after = std::move(after)] { Restore(after); })); // owned by the stack
}

void PageEditor::Restore(const PageListModel::State& state) {
    // The window's page is read before SetState replaces the rows it is compared with.
    const std::optional<PageId> atWork = m_atWork;
    const DocumentPage work = atWork ? m_work.asPage() : DocumentPage{};
    m_pages.SetState(state);
    m_work.changed();
    // The restored looks may not match the restored pages, so every thumbnail is remade.
    for (const DocumentPage& page : m_pages.Pages().Pages())
        m_thumbnails.Make(page);
    if (!atWork)
        return;
    const std::optional<int> row = m_pages.RowOf(*atWork);
    if (!row) {
        // The page at work has gone, and its photo with it.
        m_work.forget();
        return;
    }
    m_strip.setCurrentRow(*row);
    if (!SamePage(work, m_pages.PageAt(*row))) {
        // The page as the step has it, not as the work stood.
        m_atWork.reset();
        Open(*row);
    }
}

void PageEditor::Add(std::vector<std::pair<DocumentPage, PageListModel::Look>> pages) {
    if (pages.empty())
        return;
    AsStep("添加页面", [&] {
        for (auto& [page, look] : pages) {
            const PageId id = m_pages.Append(std::move(page), std::move(look));
            m_thumbnails.Make(*m_pages.Pages().Find(id));
        }
    });
    // The pages added last are in view.
    m_strip.scrollTo(m_pages.index(m_pages.rowCount() - 1));
}

void PageEditor::RemoveSelected() {
    std::vector<int> rows = m_strip.SelectedRows();
    if (rows.empty() && m_strip.currentRow() >= 0)
        rows.push_back(m_strip.currentRow());
    if (rows.empty())
        return;
    AsStep("删除页面", [&] {
        // Removal works by id on a copy of the state, so the selected row numbers stay valid while
        // several pages go.
        PageListModel::State kept = m_pages.Current();
        for (const int row : rows) {
            const PageId id = m_pages.PageAt(row).id;
            kept.document.Remove(id);
            kept.looks.erase(id);
        }
        m_pages.SetState(std::move(kept));
        if (m_atWork && !m_pages.RowOf(*m_atWork))
            m_work.forget();
    });
    if (m_atWork)
        m_strip.setCurrentRow(*m_pages.RowOf(*m_atWork));
}

bool PageEditor::Move(std::vector<int> rows, int before) {
    bool moved = false;
    // Ids are gathered before the move, so the pages can be selected again at their new rows.
    std::vector<PageId> ids;
    for (const int row : rows) {
        if (row >= 0 && row < m_pages.rowCount())
            ids.push_back(m_pages.PageAt(row).id);
    }
    AsStep("移动页面", [&] {
        // Moved computes the new order without changing the model. The model moves only when that
        // order differs.
        const std::vector<PageId> order = m_pages.Moved(rows, before);
        const std::vector<DocumentPage>& now = m_pages.Pages().Pages();
        moved = !std::equal(order.begin(), order.end(), now.begin(), now.end(),
                            [](PageId id, const DocumentPage& page) { return id == page.id; });
        if (moved)
            m_pages.Move(rows, before);
    });
    // The moved pages stay selected where they went.
    QItemSelection selection;
    for (const PageId id : ids) {
        if (const std::optional<int> row = m_pages.RowOf(id))
            selection.select(m_pages.index(*row), m_pages.index(*row));
    }
    m_strip.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return moved;
}

void PageEditor::MoveSelected(int by) {
    const std::vector<int> rows = m_strip.SelectedRows();
    if (rows.empty())
        return;
    // Up: before the page above the first; down: after the page below the last.
    const int before = by < 0 ? rows.front() - 1 : rows.back() + 2;
    if (before < 0 || before > m_pages.rowCount())
        return;
    Move(rows, before);
}

void PageEditor::TurnSelected(int quarterTurns) {
    const std::vector<int> rows = m_strip.SelectedRows();
    if (rows.empty())
        return;
    AsStep(quarterTurns < 0 ? "向左旋转页面" : "向右旋转页面", [&] {
        for (const int row : rows) {
            DocumentPage page = m_pages.PageAt(row);
            PageListModel::Look look = m_pages.LookAt(row);
            TurnPage(page, look, quarterTurns);
            m_pages.Replace(row, std::move(page), std::move(look));
            m_thumbnails.Make(m_pages.PageAt(row));
        }
    });
}

void PageEditor::ApplyToAll(const SizeMode& size, const PageFilterOptions& filter,
                            DewarpMode dewarp) {
    if (m_pages.rowCount() == 0)
        return;
    AsStep("应用到全部页面", [&] {
        for (int row = 0; row < m_pages.rowCount(); ++row) {
            DocumentPage page = m_pages.PageAt(row);
            page.size = size;
            page.filter = filter;
            page.dewarp = dewarp;
            m_pages.Replace(row, std::move(page));
            m_thumbnails.Make(m_pages.PageAt(row));
        }
    });
}

// The toolbar has already changed the window's choice. `before` is rebuilt as the window's page
// with the row's old choices, so an undo keeps the window's picks. AsStep is not used here,
// because its KeepAtWork would put the new choice into `before`.
void PageEditor::ChoiceChanged(const char* what) {
    const std::optional<int> row = m_atWork ? m_pages.RowOf(*m_atWork) : std::nullopt;
    if (!row)
        return;
    // Before: the page as it is at work, with the choices it held until now.
    PageListModel::State before = m_pages.Current();
    const DocumentPage kept = m_pages.PageAt(*row);
    DocumentPage was = m_work.asPage();
    was.id = kept.id;
    was.size = kept.size;
    was.filter = kept.filter;
    was.dewarp = kept.dewarp;
    before.document.Replace(kept.id, was);
    KeepAtWork();
    PageListModel::State after = m_pages.Current();
    // No step when taking the choice changed nothing.
    if (SamePage(was, m_pages.PageAt(*row)))
        return;
    Push(what, std::move(before), std::move(after));
}

void PageEditor::Clear() {
    AsStep("新建文档", [&] {
        m_pages.SetState({});
        if (m_atWork)
            m_work.forget();
    });
}

std::vector<DocumentPage> PageEditor::Pages() {
    // Kept first, so callers such as an export see the edits still in the window.
    KeepAtWork();
    return m_pages.Pages().Pages();
}

bool PageEditor::Unexported() {
    const std::vector<DocumentPage> pages = Pages();
    if (pages.empty())
        return false;
    // The sizes are compared first, because std::equal with three iterators reads as many exported
    // pages as there are current ones.
    return !m_exported || m_exported->size() != pages.size() ||
           !std::equal(pages.begin(), pages.end(), m_exported->begin(), SamePage);
}

void PageEditor::WaitForThumbnails() {
    m_thumbnails.Finish();
    // After Finish, posted events are delivered so that finished thumbnails reach OnMade before
    // this returns.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
