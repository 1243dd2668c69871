#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

// How a rendered page is bent. The cross-section runs across the page's width
// (Curl, Wave, Book) or along its height (Fold, Lengthwise).
enum class BendKind {
    Flat,       // lying flat
    Curl,       // one side rolling up
    Wave,       // waves across the width
    Fold,       // folded in three and opened again: three flat panels
    Lengthwise, // bent along its length, as a receipt curls
    Book,       // a book's page rising steeply from the gutter at its left
};

const char* BendName(BendKind kind);
const std::vector<BendKind>& BendKinds();

// A page of known content and a photo of it bent, as paper bends: its
// cross-section is given by its tangent angle along the arc length, so the
// paper is never stretched. A pinhole camera with a tilt sees it; the light
// falls from one side; it lies on a textured desk (a book's page has the
// facing page beyond its gutter). The photo is 8-bit BGR.
struct BentPage {
    cv::Mat flat;  // 8-bit BGR, the page itself
    cv::Mat photo; // 8-bit BGR, the page bent and photographed
    // Where the page's corners lie in the photo, top-left, top-right,
    // bottom-right, bottom-left.
    std::array<cv::Point2d, 4> corners;
    std::string name;
    // The page's text as printed, in reading order: the words of a line (or
    // of a table's row) joined by spaces, each line ending with '\n'.
    std::string text;
};

// The page for a kind and a seed: the content, the bend's strength, the
// camera's tilt and the desk vary with the seed. The flat page is `pageWidth`
// pixels wide (A4's proportions) and the photo `photoSize`.
BentPage RenderBentPage(BendKind kind, std::uint32_t seed, int pageWidth = 840,
                        cv::Size photoSize = {1600, 1200});
