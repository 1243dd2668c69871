/*
 * Cleans the sheet's surroundings from a page before recognition and judges recognised words
 * afterwards. RecognitionPicture turns the page grey, thresholds it, and labels its 8-connected
 * ink components. It asks Surrounding about each component's box and area, then repaints the page
 * without the ones that should go. IsMarginJunk later judges each word by its box against the same
 * MarginBand, its confidence, and whether its characters are strokes.
 */
#include "ocr/MarginJunk.h"

#include "ocr/OcrPage.h"

#include "core/Utf8.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include <opencv2/imgproc.hpp>

// Each side is rounded to whole pixels; a 2480 × 3508 page gives a band 124 wide and 175 high.
cv::Size MarginBand(cv::Size page) {
    return {int(std::lround(0.05 * page.width)), int(std::lround(0.05 * page.height))};
}

// A box counts even when a single pixel of it lies in the band on any of the four sides.
bool ReachesMargin(const cv::Rect& box, cv::Size page) {
    const cv::Size band = MarginBand(page);
    return box.x < band.width || box.y < band.height ||
           box.x + box.width > page.width - band.width ||
           box.y + box.height > page.height - band.height;
}

namespace {

// A one-channel page comes back as the caller's own Mat, sharing its pixels, not a copy.
cv::Mat Grey(const cv::Mat& page) {
    if (page.depth() != CV_8U)
        throw std::invalid_argument("the recogniser reads 8-bit pictures");
    switch (page.channels()) {
    case 1:
        return page;
    case 3: {
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
    case 4: {
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGRA2GRAY);
        return grey;
    }
    default:
        throw std::invalid_argument("the recogniser reads grey, BGR or BGRA pictures");
    }
}

// Whether a component of ink should go: it touches the edge, it is a long
// thin line lying within the margin along a side, a dash of such a line in
// the outer half of the margin, or a speck in the margin (smaller than a full
// stop).
bool Surrounding(const cv::Rect& box, int area, cv::Size page, double ppi) {
    // Edge tolerance is 0.2 % of the shorter side and at least 2 px; a 2480-wide page gives 5 px.
    const int touch = std::max(2, int(std::lround(0.002 * std::min(page.width, page.height))));
    if (box.x < touch || box.y < touch || box.x + box.width > page.width - touch ||
        box.y + box.height > page.height - touch)
        return true;
    const cv::Size band = MarginBand(page);
    // Area divided by length is a line's mean thickness; at 300 ppi, thin is 12 px.
    const double thin = std::max(3.0, ppi / 25);
    // It must span at least 15 % of the page and lie wholly within the top or the bottom band.
    const bool horizontal =
        box.width >= 0.15 * page.width && double(area) / box.width <= thin &&
        (box.y + box.height <= band.height || box.y >= page.height - band.height);
    const bool vertical = box.height >= 0.15 * page.height && double(area) / box.height <= thin &&
                          (box.x + box.width <= band.width || box.x >= page.width - band.width);
    // At 300 ppi a dash is at least max(48, 30) = 48 px long, and four times as long as it is
    // thick.
    const double dash = std::max(4.0 * thin, ppi / 10);
    const bool horizontalDash =
        box.height <= thin && box.width >= std::max(dash, 4.0 * box.height) &&
        (box.y + box.height <= band.height / 2 || box.y >= page.height - band.height / 2);
    const bool verticalDash =
        box.width <= thin && box.height >= std::max(dash, 4.0 * box.width) &&
        (box.x + box.width <= band.width / 2 || box.x >= page.width - band.width / 2);
    // At 300 ppi, a speck is at most 3 × 3 = 9 pixels; it must reach into the margin anywhere.
    const double speck = ppi / 100;
    return horizontal || vertical || horizontalDash || verticalDash ||
           (ReachesMargin(box, page) && area <= speck * speck);
}

// Compares against a fixed set of line-like characters and punctuation in ASCII, typographic,
// box-drawing and full-width forms.
bool IsStroke(char32_t c) {
    static constexpr std::u32string_view strokes =
        U"|_-~.,:;'\"`!/\\()[]{}=+*^<>\u00A6\u00AC\u00B7\u2010\u2011\u2012\u2013\u2014\u2015"
        U"\u2016\u2018\u2019\u201C\u201D\u2022\u2026\u2502\u2503\u2500\u2501\u4E00\u4E28"
        U"\u3001\u3002\u300C\u300D\uFF08\uFF09\uFF0C\uFF0D\uFF0E\uFF1A\uFF1B\uFF3F\uFF5C"
        U"\uFFE3";
    return strokes.find(c) != std::u32string_view::npos;
}

// These count as junk only in a thin box; see IsMarginJunk.
bool LooksLikeStroke(char32_t c) {
    return c == U'l' || c == U'I' || c == U'1' || c == U'i' || c == U'j' || c == U'J';
}

} // namespace

cv::Mat RecognitionPicture(const cv::Mat& page, double ppi) {
    const cv::Mat grey = Grey(page);
    cv::Mat ink;
    // Grey 127 and below becomes 255, so ink is every pixel below 128, with ink nonzero for
    // labelling.
    cv::threshold(grey, ink, 127, 255, cv::THRESH_BINARY_INV);
    if (ink.empty())
        return ink;
    cv::Mat labels, stats, centroids;
    // Label 0 is the background, so components start at 1, and gone is indexed by label.
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    std::vector<unsigned char> gone(std::size_t(count), 0);
    bool any = false;
    for (int k = 1; k < count; ++k) {
        const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                           stats.at<int>(k, cv::CC_STAT_WIDTH),
                           stats.at<int>(k, cv::CC_STAT_HEIGHT));
        gone[std::size_t(k)] =
            Surrounding(box, stats.at<int>(k, cv::CC_STAT_AREA), ink.size(), ppi);
        any = any || gone[std::size_t(k)];
    }
    cv::Mat picture(ink.size(), CV_8UC1);
    for (int y = 0; y < ink.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        unsigned char* out = picture.ptr<unsigned char>(y);
        for (int x = 0; x < ink.cols; ++x)
            out[x] = label[x] != 0 && !(any && gone[std::size_t(label[x])]) ? 0 : 255;
    }
    return picture;
}

// The tests run in order: a word clear of the margin is never junk, whatever its confidence. Empty
// text passes all_of, so it counts as junk whenever its box reaches the margin.
bool IsMarginJunk(const std::string& text, const cv::Rect& box, float confidence, cv::Size page) {
    if (!ReachesMargin(box, page))
        return false;
    if (confidence < 30)
        return true;
    const std::u32string characters = DecodeUtf8(text);
    if (std::all_of(characters.begin(), characters.end(), IsStroke))
        return true;
    // Six to one either way; a 10 × 60 box is thin, a 10 × 50 box is not.
    const bool thin = box.height >= 6 * box.width || box.width >= 6 * box.height;
    return thin && std::all_of(characters.begin(), characters.end(),
                               [](char32_t c) { return IsStroke(c) || LooksLikeStroke(c); });
}
