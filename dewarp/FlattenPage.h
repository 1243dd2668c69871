#pragma once

#include "core/Types.h"
#include "dewarp/PageEdges.h"

#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

// Whether a bent page is flattened: Auto flattens a page whose edges are
// found bent and leaves a flat one to the plain perspective transform, On
// flattens whatever edges it can follow, Off never.
enum class DewarpMode { Auto, On, Off };

// "auto", "on" or "off"; empty for anything else.
std::optional<DewarpMode> ParseDewarpMode(std::string_view text);

// What a page's flattening went by, as the report names it: "none" (the plain
// perspective transform), "edges", "text" or "edges+text".
enum class FlattenedBy { None, Edges, Text, EdgesAndText };
const char* FlattenedByName(FlattenedBy by);

// A page's edges bent by less than this (the largest distance of an edge from
// the line between its corners, over that line's length) count as straight.
inline constexpr double FlatBend = 0.004;

struct FlatPage {
    cv::Mat picture; // the flattened page; empty when the page was left to the plain transform
    FlattenedBy by = FlattenedBy::None;
    // The page's bend as PageEdges::Bend measures it, or PageSurface::Bend
    // where no edge was followed; 0 when not measured.
    double bend = 0;
};

// Flattens the page whose outline is `quad` (source pixels, Quad order, as
// the sheet finder gives it) in `picture` onto a page of `size` pixels, or of
// the page's own proportions when `trueSize` (the longer of width and height
// as `size` has it). An outline that takes in a book's facing page is first
// cut at the gutter (FindGutter); such a page is always flattened, by a
// surface fitted to its text and edges where it can be, else by its edges or
// its cut corners, since the plain transform would keep the facing page. A page bent across its width whose edges leave its lines
// of text bent, or whose edges do not all show, is mapped from a surface
// fitted to its lines and the edges that show (by Text or EdgesAndText); a
// page whose followed edges leave the lines straight, or that bends down its
// length, from its edges alone. Empty picture (and `by` None) when the mode is
// Off, when Auto finds the edges straight (or, with no edge followed, the
// fitted surface flat), and when neither edges nor text can be followed: the
// page is then left to the plain perspective transform, byte for byte. The
// flattened page has the source's type; what lies beyond the source is black.
// Takes any decoded picture and throws nothing for it. `reduced` is the
// picture's copy as the sheet finder reduced it, if the caller has it (see
// FollowEdges); the page comes out the same with it or without.
FlatPage FlattenPage(const cv::Mat& picture, const QuadF& quad, cv::Size size, bool trueSize,
                     DewarpMode mode, const SheetPicture* reduced = nullptr);

// As above, with the page's edges given rather than followed from its
// corners: the outline as a person shaped it, in source pixels of `picture`
// (its `picture` that picture's size). The given edges take the place of the
// followed ones and the same choices follow from them, so that the edges
// FollowEdges gives for `quad` make the very page that the form above makes.
FlatPage FlattenPage(const cv::Mat& picture, const PageEdges& edges, cv::Size size, bool trueSize,
                     DewarpMode mode);
