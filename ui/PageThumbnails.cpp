#include "ui/PageThumbnails.h"

#include "core/Corrector.h"
#include "core/ImageView.h"
#include "core/Outcome.h"
#include "core/WorkFolder.h"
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
    const WorkFolder folder;
    CollectingView view;
    // As the export makes the page: upright, turned, straightened, filtered.
    Corrector corrector(view, folder.Path(), {false, true});
    if (corrector.LoadSource(page.source) != Outcome::Done)
        return {};
    corrector.TurnSource(page.turns);
    if (corrector.RectifyOnto(page.source, *page.corners, page.size) != Outcome::Done)
        return {};
    const cv::Mat picture = FilterPage(corrector.CurrentImage(), page.filter).picture;
    if (picture.empty())
        return {};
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
    made->setFuture(QtConcurrent::run([page, side = m_side] { return Of(page, side); }));
    if (slot) {
        // Let the one it replaces finish on its own; it is heard of no more.
        QFutureWatcher<QImage>* old = slot.release();
        QObject::connect(old, &QFutureWatcherBase::finished, old, &QObject::deleteLater);
        if (old->isFinished())
            old->deleteLater();
    }
    slot = std::move(watcher);
}

void PageThumbnails::Finish() {
    for (auto& [id, watcher] : m_running)
        watcher->waitForFinished();
}
