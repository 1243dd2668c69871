/*
 * Reads a page's words for a PDF text layer. It recognises a black-and-white copy at the pixels
 * per inch that PagePpi derives from the page's placement, keeps each word's text and box, adds
 * the font and times the whole.
 */
#include "document/ReadPage.h"

#include "ocr/GlyphlessFont.h"

#include <chrono>

double PagePpi(cv::Size pixels, const PdfPageOptions& options) {
    const PagePlacement placed = PlacePage(pixels, options);
    // A 1200-pixel-wide picture placed 288 points wide gives 1200 * 72 / 288 = 300; a zero placed
    // width falls back to the options' dpi.
    return placed.width > 0 ? pixels.width * 72.0 / placed.width : options.dpi;
}

PageReading ReadForPdf(Recogniser& recogniser, const cv::Mat& straightened,
                       const FilteredPage& filtered, const PdfPageOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    PageReading reading;
    const cv::Mat bw = filtered.applied == PageFilter::Bw
                           ? filtered.picture
                           : FilterPage(straightened, {PageFilter::Bw, false}).picture;
    reading.page = recogniser.Recognise(bw, PagePpi(bw.size(), options));
    for (const OcrWord& word : reading.page.words)
        reading.layer.push_back({word.text, word.box});
    reading.font = GlyphlessFont(recogniser.Tessdata());
    reading.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    return reading;
}
