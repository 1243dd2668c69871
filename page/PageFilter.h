#pragma once

#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

// What a straightened page is made into before it is saved, so that it reads
// like a scan: the paper even white, the ink dark, the colours of stamps and
// logos kept.
enum class PageFilter {
    None,   // the picture as straightened
    Whiten, // each colour channel divided by the paper's own brightness
    Grey,   // Whiten, on grey
    Bw,     // black ink on white by a local threshold; coloured marks kept in colour
    Auto,   // Whiten for a page with colour, Grey for the rest
};

// "none", "whiten", "grey", "bw", "auto"; empty for any other text.
std::optional<PageFilter> ParsePageFilter(std::string_view text);
const char* PageFilterName(PageFilter filter);

struct PageFilterOptions {
    PageFilter filter = PageFilter::None;
    // Bw: specks of ink smaller than a size that follows the page's
    // resolution are removed.
    bool despeckle = false;
};

struct FilteredPage {
    // None: the straightened picture itself (the same Mat, untouched).
    // Otherwise 8 bits: BGR for a page with colour, one channel for the rest;
    // a Bw page without colour holds only 0 and 255.
    cv::Mat picture;
    PageFilter applied = PageFilter::None; // Auto: the filter it chose
    bool bilevel = false;                  // one channel of only 0 and 255
    // The paper's level on a 0-255 grey scale before and after the filter;
    // empty for None, which measures nothing.
    std::optional<double> paperBefore;
    std::optional<double> paperAfter;
};

// Runs the filter on a straightened picture of any depth (8 or 16 bits, or
// floating point from 0 to 1) with 1, 3 or 4 channels (an alpha channel is
// dropped). Thread-safe; uses the image library's threads as it is set.
// An empty picture gives an empty one (Auto choosing Grey). Except for None,
// which takes any picture, throws std::invalid_argument for a picture of more
// than four channels or of other than two dimensions, and for a filter
// outside the enumeration.
FilteredPage FilterPage(const cv::Mat& straightened, const PageFilterOptions& options);
