/*
 * Passes the Corrector's view calls to the target at once on the thread that built it, and queues
 * them from any other thread. Queued calls wait in m_pending under m_lock until Replay, on that
 * thread, runs them in their order.
 */
#include "ui/DeferredView.h"

#include <utility>

DeferredView::DeferredView(ImageView& target)
    : m_target(target), m_home(std::this_thread::get_id()) {
}

void DeferredView::Route(std::function<void(ImageView&)> call) {
    if (std::this_thread::get_id() == m_home) {
        call(m_target);
        return;
    }
    const std::lock_guard lock(m_lock);
    m_pending.push_back(std::move(call));
}

void DeferredView::ClearView(bool WhitePen) {
    Route([=](ImageView& view) { view.ClearView(WhitePen); });
}

void DeferredView::ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) {
    // The Mat header shares the pixels, which the Corrector never writes into
    // once it has shown them.
    Route([=, image = Image](ImageView& view) { view.ShowImage(image, Width, Height); });
}

void DeferredView::MarkPick(std::int32_t X, std::int32_t Y) {
    Route([=](ImageView& view) { view.MarkPick(X, Y); });
}

void DeferredView::ShowInfo(const std::string& Text) {
    Route([=](ImageView& view) { view.ShowInfo(Text); });
}

void DeferredView::Replay() {
    std::vector<std::function<void(ImageView&)>> calls;
    {
        const std::lock_guard lock(m_lock);
        // Swapping under the lock and running the calls outside it lets workers keep queueing
        // while the target draws.
        calls.swap(m_pending);
    }
    for (const auto& call : calls)
        call(m_target);
}
