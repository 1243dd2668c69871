#pragma once

#include "core/Types.h"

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
    double bend = 0; // the page's bend as PageEdges::Bend measures it, 0 when not measured
};

// Flattens the page whose outline is `quad` (source pixels, Quad order, as
// the sheet finder gives it) in `picture` onto a page of `size` pixels, or of
// the edges' own proportions when `trueSize` (the longer of width and height
// as `size` has it). Empty picture (and `by` None) when the mode is Off, when
// Auto finds the edges straight, and when no edge can be followed: the page is
// then left to the plain perspective transform, byte for byte. The flattened
// page has the source's type; what lies beyond the source is black. Takes any
// decoded picture and throws nothing for it.
FlatPage FlattenPage(const cv::Mat& picture, const QuadF& quad, cv::Size size, bool trueSize,
                     DewarpMode mode);
