#pragma once

#include "core/Types.h"
#include "dewarp/PageEdges.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

// The slots of the four picks in corner order (top-left, top-right,
// bottom-right, bottom-left), as the manual correction will take them.
std::array<std::size_t, 4> SlotsInCornerOrder(const std::array<TPoint, 4>& points);

// The curved outline of a bent sheet over the picks: the edges followed from
// the picks, those that a side's drag shaped (a small cache per picture, turn
// and picks, so that undo, redo and showing a page again find them), and the
// edges the outline shows as it stands. Source pixels throughout, sides in
// corner order as PageEdges numbers them.
class PickedEdges {
  public:
    // A picture and its four picks in corner order.
    struct Picks {
        std::string source;
        int turns = 0;
        std::array<TPoint, 4> corners{};
    };
    // Where a drag moves picks to, in source pixels, by slot.
    using Moved = std::vector<std::pair<std::size_t, PointF>>;

    // The edges that a drag shaped for these picks; empty when none did or
    // there are no picks.
    std::optional<PageEdges> Shaped(const std::optional<Picks>& picks) const;
    // Remembers edges shaped for these picks, the oldest forgotten beyond a
    // few dozen; nothing without picks.
    void KeepShaped(const std::optional<Picks>& picks, PageEdges edges);

    // Brings the outline's edges up to date and gives them: the shaped ones
    // for the picks, else those followed in `picture` from the picks (kept
    // while the picks stay). Empty where the outline is straight: not
    // `curved`, no picks or picture, a sheet found flat.
    const std::optional<PageEdges>& Refresh(const std::optional<Picks>& picks, bool curved,
                                            const cv::Mat& picture);
    // The edges the outline shows as the last Refresh left them.
    const std::optional<PageEdges>& Outline() const { return m_outline; }
    // The outline's edges as a drag of `slot` (a corner's slot, or 4 + k for
    // side k in corner order) carries them, the picks `from` moved as
    // `moved` says; the outline itself while nothing moved.
    std::optional<PageEdges> Dragged(const std::array<TPoint, 4>& from, std::size_t slot,
                                     const Moved& moved) const;

  private:
    struct EdgesOfPicks {
        Picks picks;
        std::optional<PageEdges> edges;
    };
    // The edges last followed, and those that drags shaped (the latest last).
    std::optional<EdgesOfPicks> m_followed;
    std::vector<EdgesOfPicks> m_shaped;
    std::optional<PageEdges> m_outline;
};
