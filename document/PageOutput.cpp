/*
 * Turns a straightened page picture into what its output stores, then writes it. The two-argument
 * FinishPage times the filter and passes its result to the three-argument one. That one reads the
 * text layer and encodes the picture bytes or the PDF image that the file name and document flag
 * ask for. SaveFinishedPage writes only from those results, so it needs the same output that
 * FinishPage was given.
 */
#include "document/PageOutput.h"

#include "core/ImageFile.h"
#include "pdf/PageFile.h"

#include <chrono>

std::vector<PageWord> FinishedPage::Words() const {
    return reading ? reading->layer : std::vector<PageWord>{};
}

FinishedPage FinishPage(const cv::Mat& straightened, const PageOutput& output) {
    const auto start = std::chrono::steady_clock::now();
    FilteredPage filtered = FilterPage(straightened, output.filter);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    FinishedPage page = FinishPage(straightened, std::move(filtered), output);
    // The three-argument overload leaves filterMs at 0, so the time measured around the filter
    // alone is set on its result.
    page.filterMs = ms;
    return page;
}

FinishedPage FinishPage(const cv::Mat& straightened, FilteredPage filtered,
                        const PageOutput& output) {
    FinishedPage page;
    page.filtered = std::move(filtered);
    const cv::Mat& picture = page.filtered.picture;
    const bool bilevel = page.filtered.bilevel;
    // A ".pdf" name means a one-page PDF and any other non-empty name a picture; an empty name
    // makes both false.
    const bool pdfFile = !output.file.empty() && IsPdfName(output.file);
    const bool pictureFile = !output.file.empty() && !pdfFile;
    if (output.reader && (pdfFile || output.toDocument))
        page.reading = ReadForPdf(*output.reader, straightened, page.filtered, output.page);
    if (pictureFile)
        page.fileBytes = EncodePicture(output.file, picture);
    if (pdfFile || output.toDocument) {
        // A page saved as JPEG goes into the document as the bytes of its
        // file, encoded once.
        page.pdfImage = pictureFile && IsJpegName(output.file) && !bilevel
                            ? JpegImage(page.fileBytes)
                            : PageImage(picture, bilevel, output.pictureFormat);
    }
    return page;
}

void SaveFinishedPage(const FinishedPage& page, const PageOutput& output) {
    if (output.file.empty())
        return;
    if (IsPdfName(output.file)) {
        // Relies on FinishPage having set pdfImage, which it does for every PDF name when given
        // this same output.
        SavePdf(output.file, *page.pdfImage, output.page, page.Words(),
                page.reading ? page.reading->font : std::vector<unsigned char>{});
        return;
    }
    WriteFileAtomic(output.file,
                    [&](int fd) { WriteAll(fd, page.fileBytes.data(), page.fileBytes.size()); });
}

FinishedPage SavePage(const cv::Mat& straightened, const PageOutput& output) {
    FinishedPage page = FinishPage(straightened, output);
    SaveFinishedPage(page, output);
    return page;
}
