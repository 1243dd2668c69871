/*
 * Renders each page as the export would make it, shrunk so its long side matches the configured
 * size, on a QtConcurrent worker, with one watcher per page id in m_running. A new request for the
 * same page disconnects the earlier watcher, so its result never reaches OnMade, and leaves it to
 * delete itself once it finishes. The destructor and Finish block on every watcher still held.
 */
#include "ui/PageThumbnails.h"

#include "document/DocumentExport.h"
#include "page/PageFilter.h"
#include "ui/MatImage.h"

#include <algorithm>
#include <cmath>

#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/imgproc.hpp>

PageThumbnails::~PageThumbnails() {
    for (auto& [id, watcher] : m_running)
        watcher->waitForFinished();
}

QImage PageThumbnails::Of(const DocumentPage& page, int side) {
    if (!page.corners)
        return {};
    // As the export makes the page: upright, turned, straightened (or
    // flattened), filtered.
    const StraightenedPage straightened = StraightenPage(page);
    if (straightened.picture.empty())
        return {};
    const cv::Mat picture = FilterPage(straightened.picture, page.filter).picture;
    if (picture.empty())
        return {};
    // Scale comes from the long side: a 2000 by 1000 picture at side 200 gives 0.1 and 200 by 100;
    // max(1, ...) keeps a very thin page at least one pixel across.
    const double scale = double(side) / std::max(picture.cols, picture.rows);
    cv::Mat small;
    cv::resize(picture,
               small,
               {std::max(1, int(std::lround(picture.cols * scale))),
                std::max(1, int(std::lround(picture.rows * scale)))},
               0, 0, cv::INTER_AREA);
    if (!MatImage::Supports(small))
        return {};
    const MatImage wrapped(small);
    return wrapped.Image().copy();
}

void PageThumbnails::Make(const DocumentPage& page) {
    if (!page.corners)
        return;
    auto& slot = m_running[page.id];
    if (slot)
        slot->disconnect(); // the earlier one's thumbnail is no longer wanted
    auto watcher = std::make_unique<QFutureWatcher<QImage>>();
    QFutureWatcher<QImage>* made = watcher.get();
    QObject::connect(made, &QFutureWatcherBase::finished, made, [this, made, page] {
        const QImage thumbnail = made->result();
        if (OnMade && !thumbnail.isNull())
            OnMade(page, thumbnail);
    });
    // The worker captures the page and side by value, not this object.
    made->setFuture(QtConcurrent::run([page, side = m_side] { return Of(page, side); }));
    if (slot) {
        // Let the one it replaces finish on its own; it is heard of no more.
        QFutureWatcher<QImage>* old = slot.release();
        QObject::connect(old, &QFutureWatcherBase::finished, old, &QObject::deleteLater);
        // A watcher that has already finished sends no further finished signal, so it is scheduled
        // for deletion here instead.
        if (old->isFinished())
            old->deleteLater();
    }
    slot = std::move(watcher);
}

void PageThumbnails::Finish() {
    for (auto& [id, watcher] : m_running)
        watcher->waitForFinished();
}
