#include "page/PageFilter.h"

#include "page/ColourMarks.h"
#include "page/EdgeSlivers.h"
#include "page/InkSpots.h"
#include "page/InkEdges.h"
#include "page/PageScale.h"
#include "page/PaperEstimate.h"
#include "page/PrintedPictures.h"
#include "page/SauvolaInk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr std::array<std::pair<PageFilter, const char*>, 5> Names{{
    {PageFilter::None, "none"},
    {PageFilter::Whiten, "whiten"},
    {PageFilter::Grey, "grey"},
    {PageFilter::Bw, "bw"},
    {PageFilter::Auto, "auto"},
}};

// The blur before the threshold: a quarter of a millimetre, 3 x 3 at 300
// dots per inch; none below about 150.
constexpr double SmoothingMm = 0.25;
// Sauvola's window: its half side. A window some four millimetres across holds
// several strokes of body text, and more than the width of a heading's bold
// stroke, whose middle would otherwise turn white.
constexpr double SauvolaRadiusMm = 2;
// Sauvola's k: how far below the window's mean the threshold falls where the
// window is even. The page is blurred and whitened first, so its paper is 255
// with hardly any noise, and 0.07 puts the threshold near 237 there: below the
// paper, above the whole of a faint line and of its grey edges. The edges of
// strokes are then put in place by TrimInkEdges.
constexpr double SauvolaK = 0.07;
// Sauvola's range of the standard deviation, for 8 bits.
constexpr double SauvolaRange = 128;
// Whitened grey below this is ink whatever its surroundings.
constexpr int DarkInk = 128;
// The reach of TrimInkEdges: from the edge of a stroke to the middle of a
// heading's bold stroke, and not across to a neighbouring letter.
constexpr double EdgeReachMm = 0.4;
// The darkest shade that bw takes for paper under print, as a share of the
// paper's level: grey table cells are lighter; a heading's wide stroke or a
// black box is darker and stays ink.
constexpr double ShadeFloor = 0.5;
// The least contrast there between paper and ink for an edge (0 to 255).
constexpr int EdgeContrast = 48;
// Pieces of ink smaller than this are specks: about a disc of 0.2 mm, smaller
// than the full stop of six-point print.
constexpr double SpeckMm2 = 0.03;

// The picture in 8 bits: one channel for grey (a second channel, alpha, left
// out), three (BGR) for colour (a fourth, alpha, left out). Floating-point
// samples are read from 0 to 1, NaN as 0.
cv::Mat EightBit(const cv::Mat& picture) {
    if (picture.dims != 2 || picture.channels() > 4)
        throw std::invalid_argument("a page filter takes a picture of one to four channels");
    cv::Mat eight;
    switch (picture.depth()) {
    case CV_8U:
        eight = picture;
        break;
    case CV_16U:
        picture.convertTo(eight, CV_8U, 1.0 / 257);
        break;
    case CV_16F:
    case CV_32F:
    case CV_64F: {
        cv::Mat samples;
        picture.convertTo(samples, CV_32F);
        cv::patchNaNs(samples, 0);
        samples = cv::max(cv::min(samples, 1.0), 0.0);
        samples.convertTo(eight, CV_8U, 255);
        break;
    }
    default:
        picture.convertTo(eight, CV_8U);
        break;
    }
    switch (eight.channels()) {
    case 2:
        cv::extractChannel(eight, eight, 0);
        break;
    case 4:
        cv::cvtColor(eight, eight, cv::COLOR_BGRA2BGR);
        break;
    default:
        break;
    }
    return eight;
}

cv::Mat GreyOf(const cv::Mat& page) {
    if (page.channels() == 1)
        return page;
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

ReducedPage GreyOf(const ReducedPage& reduced) {
    return {GreyOf(reduced.picture), reduced.factor, reduced.page};
}

// The paper's level before and after, read at the same points of paper.
void MeasurePaper(FilteredPage& result, const PaperEstimate& paper, const cv::Mat& page) {
    const std::vector<cv::Point> points = paper.PaperPoints();
    result.paperBefore = MedianGrey(page, points);
    result.paperAfter = MedianGrey(result.picture, points);
}

FilteredPage Whitened(const cv::Mat& page, const PaperEstimate& paper, PageFilter applied) {
    FilteredPage result;
    result.applied = applied;
    result.picture = paper.AroundPictures().WhitenKeepingInk(page);
    MeasurePaper(result, paper, page);
    return result;
}

// Grey: the grey page whitened by the estimate of its reduced copy.
FilteredPage GreyPage(const cv::Mat& grey, const ReducedPage& reducedGrey) {
    return Whitened(grey, PaperEstimate(reducedGrey), PageFilter::Grey);
}

// Puts the dots of the pictures (`black`, 0 for a dot) back over what the
// marks painted in `coloured`; returns whether colour is left outside them.
bool RepaintPictures(const cv::Mat& black, const cv::Mat& pictures, cv::Mat& coloured) {
    cv::Mat dots;
    cv::cvtColor(black, dots, cv::COLOR_GRAY2BGR);
    dots.copyTo(coloured, pictures);
    cv::Mat planes[3];
    cv::split(coloured, planes);
    return cv::countNonZero((planes[0] != planes[1]) | (planes[1] != planes[2])) > 0;
}

FilteredPage BwPage(const cv::Mat& page, bool despeckle) {
    const PageScale scale(page.size());
    const cv::Mat grey = GreyOf(page);
    std::optional<PaperEstimate> colourPaper;
    std::optional<ColourMarks> marks;
    ReducedPage reducedGrey;
    if (page.channels() == 3) {
        colourPaper.emplace(Reduce(page));
        marks.emplace(*colourPaper);
        reducedGrey = GreyOf(colourPaper->Reduced());
    } else {
        reducedGrey = Reduce(grey);
    }
    const PaperEstimate paper(std::move(reducedGrey));
    const PaperEstimate background = paper.UnderShades(ShadeFloor);
    // The sensor's noise is of single pixels: a light blur takes much of it
    // from paper in shadow and from faint lines, and little from a stroke.
    // Blurred before it is whitened, the paper's noise is less before the
    // whitening cuts it off at white.
    const int smoothing = OddWindow(SmoothingMm * scale.pixelsPerMm);
    cv::Mat smoothed;
    if (smoothing > 1)
        cv::GaussianBlur(grey, smoothed, {smoothing, smoothing}, 0, 0, cv::BORDER_REPLICATE);
    else
        smoothed = grey.clone();
    cv::Mat whitened = smoothed.clone();
    background.WhitenInPlace(whitened);
    cv::Mat ink = SauvolaInk(whitened, scale.Pixels(SauvolaRadiusMm), SauvolaK, SauvolaRange);
    // Inside a mark wider than Sauvola's window (a black box, a bold title)
    // the grey is even and the threshold falls below it: what is darker than
    // half the paper is ink wherever it lies.
    ink |= whitened < DarkInk;
    TrimInkEdges(ink, whitened, scale.Pixels(EdgeReachMm), EdgeContrast,
                 static_cast<int>(std::lround(255 / PaperEstimate::PaperWhite)));
    // Half the paper itself, too: a bold title's closing makes a shade of its
    // own under it, and against that shade its inside is pale, so that the
    // threshold and the trimming would leave only its outline.
    paper.WhitenInPlace(smoothed);
    ink |= smoothed < DarkInk;
    if (despeckle)
        RemoveInkSpots(ink, std::max(2, static_cast<int>(std::lround(scale.Area(SpeckMm2)))));
    // A printed picture's tones are dots by now, which neither despeckle
    // nor the colour of marks may touch: a picture in colour is kept in its
    // dots of black.
    const PrintedPictures pictures(paper);
    cv::Mat lineInk = ink;
    if (pictures.Any()) {
        lineInk = ink.clone();
        lineInk.setTo(0, pictures.Mask());
        pictures.Dither(grey, ink);
    }

    FilteredPage result;
    result.applied = PageFilter::Bw;
    cv::Mat black;
    cv::bitwise_not(ink, black); // black ink on white paper
    cv::Mat coloured;
    if (marks && marks->Any()) {
        cv::cvtColor(black, coloured, cv::COLOR_GRAY2BGR);
        if (!marks->Paint(page, lineInk, coloured))
            coloured.release();
        else if (pictures.Any() && !RepaintPictures(black, pictures.Mask(), coloured))
            coloured.release();
    }
    if (coloured.empty()) {
        result.picture = black;
        result.bilevel = true;
    } else {
        result.picture = coloured;
    }
    MeasurePaper(result, paper, grey);
    return result;
}

FilteredPage AutoPage(const cv::Mat& page) {
    if (page.channels() == 1)
        return GreyPage(page, Reduce(page));
    PaperEstimate colourPaper(Reduce(page));
    if (ColourMarks(colourPaper).Any())
        return Whitened(page, colourPaper, PageFilter::Whiten);
    // The grey page reduced anew rather than the reduced colour page turned
    // grey, which rounds differently: Auto's grey is Grey's to the bit.
    const cv::Mat grey = GreyOf(page);
    return GreyPage(grey, Reduce(grey));
}

} // namespace

std::optional<PageFilter> ParsePageFilter(std::string_view text) {
    for (const auto& [filter, name] : Names) {
        if (text == name)
            return filter;
    }
    return std::nullopt;
}

const char* PageFilterName(PageFilter filter) {
    for (const auto& [known, name] : Names) {
        if (known == filter)
            return name;
    }
    return "?";
}

FilteredPage FilterPage(const cv::Mat& straightened, const PageFilterOptions& options) {
    if (options.filter == PageFilter::None)
        return {straightened, PageFilter::None, false, std::nullopt, std::nullopt};
    if (straightened.empty()) {
        FilteredPage nothing;
        nothing.applied = options.filter == PageFilter::Auto ? PageFilter::Grey : options.filter;
        return nothing;
    }
    // What lies along the edges and is no paper is made paper before any
    // filter looks at the page: it is neither ink nor colour of the page.
    const cv::Mat page = ClearEdgeSlivers(EightBit(straightened));
    switch (options.filter) {
    case PageFilter::Whiten:
        return Whitened(page, PaperEstimate(Reduce(page)), PageFilter::Whiten);
    case PageFilter::Grey: {
        const cv::Mat grey = GreyOf(page);
        return GreyPage(grey, Reduce(grey));
    }
    case PageFilter::Bw:
        return BwPage(page, options.despeckle);
    case PageFilter::Auto:
        return AutoPage(page);
    case PageFilter::None: // answered above
        break;
    }
    throw std::invalid_argument("not a page filter");
}
