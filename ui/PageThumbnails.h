#pragma once

#include "document/DocumentPage.h"

#include <functional>
#include <map>
#include <memory>

#include <QFutureWatcher>
#include <QImage>

// Makes the strip's thumbnails of pages as they will be exported
// (straightened onto their corners, turned, filtered), each on a worker
// thread of its own, so that the window goes on meanwhile. What is made
// reaches OnMade on the window's thread, with the page as it was asked for;
// the caller keeps it only if the page is still so.
class PageThumbnails {
  public:
    // The long side of a thumbnail, in pixels.
    explicit PageThumbnails(int side) : m_side(side) {}
    // Waits for the thumbnails still being made.
    ~PageThumbnails();
    PageThumbnails(const PageThumbnails&) = delete;
    PageThumbnails& operator=(const PageThumbnails&) = delete;

    std::function<void(const DocumentPage& page, const QImage& thumbnail)> OnMade;

    // Starts making the page's thumbnail, in place of one asked for before
    // for the same page. A page without corners gets none.
    void Make(const DocumentPage& page);
    // Waits until every thumbnail asked for is made and heard of.
    void Finish();

    // The page as it will be exported, shrunk to `side`; empty when it
    // cannot be made.
    static QImage Of(const DocumentPage& page, int side);

  private:
    int m_side;
    std::map<PageId, std::unique_ptr<QFutureWatcher<QImage>>> m_running;
};
