#pragma once

#include "core/ImageView.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The Corrector's view while its commands may run on a worker thread. Called
// on the thread that made it (the window's), it hands each call straight on
// to the target; called on any other thread, it writes the call down, and
// Replay hands the calls on, in their order, once the window's thread asks.
// A ShowInfo written down returns at once: the user reads it at the replay.
class DeferredView : public ImageView {
  public:
    explicit DeferredView(ImageView& target);

    void ClearView(bool WhitePen) override;
    void ShowImage(const cv::Mat& Image, std::int32_t Width, std::int32_t Height) override;
    void MarkPick(std::int32_t X, std::int32_t Y) override;
    void ShowInfo(const std::string& Text) override;

    // Hands the calls written down so far to the target; on the window's
    // thread only. The pictures of ShowImage are kept (shared) until then.
    void Replay();

  private:
    // Runs the call now on the window's thread, or keeps it for Replay.
    void Route(std::function<void(ImageView&)> call);

    ImageView& m_target;
    const std::thread::id m_home;
    std::mutex m_lock;
    std::vector<std::function<void(ImageView&)>> m_pending;
};
