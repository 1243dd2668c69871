#pragma once

#include "core/Corrector.h"
#include "core/FileError.h"
#include "core/SizeMode.h"
#include "dewarp/FlattenPage.h"
#include "document/DocumentPage.h"
#include "page/PageFilter.h"
#include "ui/PageListModel.h"
#include "ui/PageThumbnails.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QUndoStack;
class TPageStrip;

// A photo read to become a page: the page with its look, or why the photo
// cannot be loaded.
struct PhotoForPage {
    std::string path;
    std::optional<FileError> refusal; // RefuseToLoad's, or NotAPicture
    DocumentPage page;                // PageOfPhoto's, its sheet found
    PageListModel::Look look;         // its thumbnail `side` pixels on its long side
};

// Reads the photos in turn, only one in memory at a time: each decoded as
// `options` say, its sheet looked for and its thumbnail made. Runs on any
// thread.
std::vector<PhotoForPage> ReadPhotosForPages(const std::vector<std::string>& paths,
                                             const CorrectorOptions& options,
                                             const PageFilterOptions& filter, int side);

// What the page editor needs of the window's picture at work. The window
// gives these; the editor calls them on the window's thread only.
struct PageWork {
    // The picture at work as a page: its photo, turn and corners, and the
    // toolbar's proportions, filter and flattening.
    std::function<DocumentPage()> asPage;
    // The path of the photo loaded for work; empty when none is.
    std::function<std::string()> source;
    // Loads the photo for work, keeping the undo history; false when it can
    // no longer be read (the load said why).
    std::function<bool(const std::string& source)> load;
    // Gives the photo just loaded the page's turn, corners and choices.
    std::function<void(const DocumentPage& page)> dress;
    // No picture at work any more: the view is cleared.
    std::function<void()> forget;
    // The pages changed: the strip shows while there are any.
    std::function<void()> changed;
};

// The document's page edits, each one step of the window's undo stack: adding,
// removing, moving, turning pages, giving all of them the toolbar's choices,
// and the page at work taking the picture state as it stands. It holds which
// page is at work and the strip's thumbnails; the pages themselves are the
// model's. Runs on the window's thread.
class PageEditor {
  public:
    // The model, the strip that shows it and the undo stack must outlive it.
    PageEditor(PageListModel& pages, TPageStrip& strip, QUndoStack& steps, PageWork work,
               int thumbnailSide);

    // The page whose photo is loaded for work; picks, turns and the choices
    // go back into it.
    std::optional<PageId> AtWork() const { return m_atWork; }
    // The photo loaded is no page any more.
    void LeaveWork() { m_atWork.reset(); }
    // The page at work takes the picture state as it stands.
    void KeepAtWork();

    // Shows page `row` for work, the page at work kept first; nothing for a
    // row that is no page.
    void Show(int row);
    // Brings back to work the page (or, without one, the picture at
    // `source`) that an undo step was made on.
    void BringToWork(std::optional<PageId> page, const std::string& source);

    // The pages after the last, each with its look, as one step; the last is
    // scrolled into view.
    void Add(std::vector<std::pair<DocumentPage, PageListModel::Look>> pages);
    // The selected pages, or the current one, go.
    void RemoveSelected();
    // Moves the pages at `rows` before the page at `before`, as one step,
    // and keeps them selected; true when the order changed.
    bool Move(std::vector<int> rows, int before);
    // The selected pages one place up (by < 0) or down.
    void MoveSelected(int by);
    void TurnSelected(int quarterTurns);
    // Every page takes these choices, as one step.
    void ApplyToAll(const SizeMode& size, const PageFilterOptions& filter, DewarpMode dewarp);
    // A choice of the toolbar (proportions, filter, flattening) changed for
    // the page at work: it takes it, as one step named `what`.
    void ChoiceChanged(const char* what);
    // No pages, as one step; the page at work goes with them.
    void Clear();

    // The document's pages in the strip's order, the page at work up to date.
    std::vector<DocumentPage> Pages();
    // Whether the pages differ from those last exported (none: never).
    bool Unexported();
    void Exported(std::vector<DocumentPage> pages) { m_exported = std::move(pages); }
    // Waits until every thumbnail asked for is made and shown.
    void WaitForThumbnails();

  private:
    // Runs a change of the pages as one undo step named `what`.
    void AsStep(const char* what, const std::function<void()>& change);
    // Pushes the step between two states of the pages, done already.
    void Push(const char* what, PageListModel::State before, PageListModel::State after);
    // Puts the pages back as a step had them.
    void Restore(const PageListModel::State& state);
    // Shows the page at `row` for work as the document holds it.
    void Open(int row);

    PageListModel& m_pages;
    TPageStrip& m_strip;
    QUndoStack& m_steps;
    PageWork m_work;
    std::optional<PageId> m_atWork;
    // The pages as they were last exported; empty when never.
    std::optional<std::vector<DocumentPage>> m_exported;
    // The strip's thumbnails as the pages will be exported, made beside the window.
    PageThumbnails m_thumbnails;
};
