/*
 * Keeps the curved outline shown over four picks in three parts: a bounded list of edges that
 * drags shaped, newest last and one per picks; a single memo of the edges last followed in the
 * picture; and the outline as the last Refresh left it. Refresh prefers shaped edges, otherwise
 * follows edges only when the picks differ from the memo. It keeps an outline only where some side
 * was followed and the bend reaches FlatBend. Dragged converts a handle's slot into corner order
 * before moving a corner or a side of that outline.
 */
#include "ui/PickedEdges.h"

#include "core/OrderCorners.h"
#include "dewarp/FlattenPage.h"
#include "ui/OutlineCurves.h"

#include <algorithm>

#include <opencv2/core.hpp>

namespace {

// Drags shaped the edges of this many outlines at most, the latest kept.
constexpr std::size_t ShapedKept = 64;

bool SamePicks(const PickedEdges::Picks& a, const PickedEdges::Picks& b) {
    return a.source == b.source && a.turns == b.turns && a.corners == b.corners;
}

} // namespace

std::array<std::size_t, 4> SlotsInCornerOrder(const std::array<TPoint, 4>& points) {
    std::array<TPoint, 4> ordered = points;
    OrderCorners(ordered);
    std::array<std::size_t, 4> order{};
    std::array<bool, 4> used{};
    // For each corner in corner order, the first unused slot holding the same point is taken, so
    // equal points still get distinct slots; picks stored in slots as TR, TL, BL, BR give {1, 0,
    // 3, 2}.
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t slot = 0; slot < 4; ++slot) {
            if (!used[slot] && points[slot] == ordered[k]) {
                used[slot] = true;
                order[k] = slot;
                break;
            }
        }
    }
    return order;
}

std::optional<PageEdges> PickedEdges::Shaped(const std::optional<Picks>& picks) const {
    if (!picks)
        return std::nullopt;
    // Searching from the back finds the newest entry first.
    for (auto shaped = m_shaped.rbegin(); shaped != m_shaped.rend(); ++shaped) {
        if (SamePicks(shaped->picks, *picks))
            return shaped->edges;
    }
    return std::nullopt;
}

void PickedEdges::KeepShaped(const std::optional<Picks>& picks, PageEdges edges) {
    if (!picks)
        return;
    // Any earlier entry for the same picks is removed first, so each picks has one entry; then the
    // oldest is evicted at the limit.
    std::erase_if(m_shaped,
                  [&](const EdgesOfPicks& kept) { return SamePicks(kept.picks, *picks); });
    if (m_shaped.size() >= ShapedKept)
        m_shaped.erase(m_shaped.begin());
    m_shaped.push_back({*picks, std::move(edges)});
}

const std::optional<PageEdges>& PickedEdges::Refresh(const std::optional<Picks>& picks, bool curved,
                                                     const cv::Mat& picture) {
    // Cleared first so that every early return gives an empty outline.
    m_outline.reset();
    if (!curved || !picks || picture.empty())
        return m_outline;
    std::optional<PageEdges> edges = Shaped(picks);
    if (!edges) {
        // Edges are followed again only for new picks; a failed follow is memoized too, so the
        // same picks are not retried.
        if (!m_followed || !SamePicks(m_followed->picks, *picks)) {
            QuadF quad;
            for (std::size_t k = 0; k < 4; ++k)
                quad.corners[k] = {double(picks->corners[k].x), double(picks->corners[k].y)};
            std::optional<PageEdges> followed;
            try {
                followed = FollowEdges(picture, quad);
            } catch (const cv::Exception&) {
                followed.reset(); // straight sides, as the flattening then takes them
            }
            m_followed = EdgesOfPicks{*picks, std::move(followed)};
        }
        edges = m_followed->edges;
    }
    // A sheet found flat keeps its straight outline, as it keeps its plain
    // correction.
    if (!edges ||
        std::none_of(edges->followed.begin(), edges->followed.end(),
                     [](bool followed) { return followed; }) ||
        edges->Bend() < FlatBend)
        return m_outline;
    m_outline = std::move(edges);
    return m_outline;
}

std::optional<PageEdges> PickedEdges::Dragged(const std::array<TPoint, 4>& from, std::size_t slot,
                                              const Moved& moved) const {
    if (!m_outline || moved.empty())
        return m_outline;
    const std::array<std::size_t, 4> order = SlotsInCornerOrder(from);
    // A slot's displacement from its `from` position, or zero when the drag did not move it.
    const auto by = [&](std::size_t of) {
        for (const auto& [at, p] : moved) {
            if (at == of)
                return cv::Point2d(p.x - from[of].x, p.y - from[of].y);
        }
        return cv::Point2d();
    };
    if (slot < 4) {
        const std::size_t k =
            std::size_t(std::find(order.begin(), order.end(), slot) - order.begin());
        return MoveCorner(*m_outline, k, by(slot));
    }
    const std::size_t k = slot - 4;
    // Side k moves by as much as the pick at corner k, its first corner in corner order, moved.
    return MoveSide(*m_outline, k, by(order[k]));
}
