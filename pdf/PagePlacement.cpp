/*
 * Works out where a page picture lies on a PDF page, in points: fitted and centred on A4 or
 * Letter, or at its true size from its dots per inch. Auto takes the first paper whose
 * long-to-short ratio matches the picture's, else true size. A true-size page longer than
 * LargestPageInches throws PageTooLongError, whose message and LeastDpi give the same least dots
 * per inch.
 */
#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Portrait paper sizes in points: A4 is 210 x 297 mm.
constexpr double A4Width = 210 / 25.4 * 72, A4Height = 297 / 25.4 * 72;
constexpr double LetterWidth = 612, LetterHeight = 792;

// How far a picture's long-to-short ratio may be from a paper's and still be
// taken for a page of that paper.
constexpr double AutoTolerance = 0.015;

// Always at least 1 whatever the orientation, so a landscape picture compares with a portrait
// paper.
double Proportion(double width, double height) {
    return std::max(width, height) / std::min(width, height);
}

bool FitsPaper(cv::Size pixels, double paperWidth, double paperHeight) {
    const double paper = Proportion(paperWidth, paperHeight);
    // A 2480 x 3508 picture gives 1.4145 against A4's 1.4143, off by 0.0002, and fits; against
    // Letter's 1.294 it is off by 9 percent.
    return std::abs(Proportion(pixels.width, pixels.height) / paper - 1) <= AutoTolerance;
}

// The picture fitted into the paper, proportions kept, centred; the paper
// turned to lie landscape under a landscape picture.
PagePlacement OnPaper(cv::Size pixels, double portraitWidth, double portraitHeight) {
    PagePlacement placement;
    const bool landscape = pixels.width > pixels.height;
    placement.pageWidth = landscape ? portraitHeight : portraitWidth;
    placement.pageHeight = landscape ? portraitWidth : portraitHeight;
    // The smaller scale makes the picture touch two opposite edges. A 3000 x 2000 picture on A4
    // turns it to 841.9 x 595.3; scale min(0.2806, 0.2976) gives 841.9 x 561.3, so x is 0 and y is
    // 17.
    const double scale =
        std::min(placement.pageWidth / pixels.width, placement.pageHeight / pixels.height);
    placement.width = pixels.width * scale;
    placement.height = pixels.height * scale;
    placement.x = (placement.pageWidth - placement.width) / 2;
    placement.y = (placement.pageHeight - placement.height) / 2;
    return placement;
}

std::string TooLongText(cv::Size pixels, double dpi) {
    const double longest = std::max(pixels.width, pixels.height);
    char text[200];
    std::snprintf(text, sizeof text,
                  "a page of %d x %d pixels at %g dots per inch would be %.0f inches long, "
                  "and PDF readers take at most %.0f inches a side: use at least %.0f dots "
                  "per inch",
                  pixels.width, pixels.height, dpi, longest / dpi, LargestPageInches,
                  std::ceil(longest / LargestPageInches));
    return text;
}

PagePlacement TrueSize(cv::Size pixels, double dpi) {
    const double longest = std::max(pixels.width, pixels.height);
    if (longest / dpi > LargestPageInches)
        throw PageTooLongError(pixels, dpi);
    PagePlacement placement;
    // The page is exactly the picture, at x and y 0: 2550 pixels at 300 dots per inch give 612
    // points.
    placement.pageWidth = placement.width = pixels.width * 72 / dpi;
    placement.pageHeight = placement.height = pixels.height * 72 / dpi;
    return placement;
}

} // namespace

// Only these exact lower-case words are taken; "A4" gives no size.
std::optional<PaperSize> ParsePaperSize(std::string_view text) {
    if (text == "true")
        return PaperSize::True;
    if (text == "a4")
        return PaperSize::A4;
    if (text == "letter")
        return PaperSize::Letter;
    if (text == "auto")
        return PaperSize::Auto;
    return std::nullopt;
}

PagePlacement PlacePage(cv::Size pixels, const PdfPageOptions& options) {
    if (pixels.width <= 0 || pixels.height <= 0)
        throw std::invalid_argument("a page picture needs pixels");
    // The negated test also turns away NaN; the dots per inch are checked even for papers that do
    // not use them.
    if (!(options.dpi > 0) || !std::isfinite(options.dpi))
        throw std::invalid_argument("the dots per inch of a page must be a positive number");
    switch (options.paper) {
    case PaperSize::True:
        return TrueSize(pixels, options.dpi);
    case PaperSize::A4:
        return OnPaper(pixels, A4Width, A4Height);
    case PaperSize::Letter:
        return OnPaper(pixels, LetterWidth, LetterHeight);
    case PaperSize::Auto:
        // A4 is tried first, though its ratio and Letter's differ far more than the tolerance.
        if (FitsPaper(pixels, A4Width, A4Height))
            return OnPaper(pixels, A4Width, A4Height);
        if (FitsPaper(pixels, LetterWidth, LetterHeight))
            return OnPaper(pixels, LetterWidth, LetterHeight);
        return TrueSize(pixels, options.dpi);
    }
    // Reached only for a value outside the four enumerators.
    throw std::invalid_argument("unknown paper size");
}

PageTooLongError::PageTooLongError(cv::Size pixels, double dpi)
    : std::invalid_argument(TooLongText(pixels, dpi)), m_pixels(pixels), m_dpi(dpi) {}

double PageTooLongError::LeastDpi() const {
    return std::ceil(std::max(m_pixels.width, m_pixels.height) / LargestPageInches);
}
