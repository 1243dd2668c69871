#pragma once

#include "ocr/OcrPage.h"
#include "ocr/Recogniser.h"
#include "page/PageFilter.h"
#include "pdf/PdfDocument.h"

#include <vector>

#include <opencv2/core/mat.hpp>

// The pixels per inch of a page picture of `pixels` on a PDF page as the
// options place it: the dots per inch for its own size, more or fewer where
// it is fitted into A4 or Letter.
double PagePpi(cv::Size pixels, const PdfPageOptions& options);

// What the recogniser read from a page, as the PDF's text layer takes it.
struct PageReading {
    OcrPage page;
    std::vector<PageWord> layer;
    std::vector<unsigned char> font; // the text layer's (GlyphlessFont)
    double ms = 0; // wall-clock time of the reading
};

// Reads a straightened page for its PDF: the black-and-white copy that the
// Bw filter makes (the filtered picture itself when Bw made it), at the page's
// pixels per inch. The words' boxes are the page picture's pixels whatever the
// filter, as no filter changes the size.
PageReading ReadForPdf(Recogniser& recogniser, const cv::Mat& straightened,
                       const FilteredPage& filtered, const PdfPageOptions& options);
