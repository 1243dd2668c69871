#pragma once

#include "core/PageWord.h"
#include "document/ReadPage.h"
#include "page/PageFilter.h"
#include "pdf/PdfDocument.h"

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

class Recogniser;

// What a straightened page is made into, and where it goes.
struct PageOutput {
    PageFilterOptions filter;
    PdfPageOptions page; // the PDF page, for a PDF file and for a document
    // The extension of the format whose bytes the page's picture keeps inside
    // a PDF (".jpg" for the page of a JPEG photo), as PageImage takes it.
    std::string pictureFormat;
    // The file the page is saved as: a picture in the format its extension
    // names, or a PDF of the one page for a ".pdf" name. Empty when the page
    // goes only into a document.
    std::string file;
    // The page also goes into a document, which needs its PDF image.
    bool toDocument = false;
    // Reads the text layer of a page that goes into a PDF (file or
    // document); none when null. Used on the calling thread only.
    Recogniser* reader = nullptr;
};

// A page ready to be stored.
struct FinishedPage {
    FilteredPage filtered;
    double filterMs = 0; // wall-clock time of the filter; 0 when it was made before
    // The bytes of `file` when it is a picture: EncodePicture's for its name.
    std::vector<unsigned char> fileBytes;
    // The page's picture as a PDF holds it, for a PDF file or a document: a
    // JPEG file's very bytes when the page is saved as one too, else PageImage.
    std::optional<PdfImage> pdfImage;
    // What the reader read, when the page goes into a PDF and one was given.
    std::optional<PageReading> reading;

    // The text layer: the words read, or none.
    std::vector<PageWord> Words() const;
};

// Makes the page of a straightened picture (any picture FilterPage takes):
// runs the filter, reads the text layer when asked and encodes the bytes that
// the output stores. Writes no file. Throws what FilterPage, the reader and
// the encoders throw (SaveError naming the file for an extension that no
// encoder takes).
FinishedPage FinishPage(const cv::Mat& straightened, const PageOutput& output);
// The same for a page whose filter ran already, `filtered` being what
// FilterPage made of `straightened` with output.filter.
FinishedPage FinishPage(const cv::Mat& straightened, FilteredPage filtered,
                        const PageOutput& output);

// Writes output.file, atomically: the picture's bytes, or the PDF of the one
// page with its text layer. Nothing when the output has no file. Throws
// SaveError naming the file when the save fails.
void SaveFinishedPage(const FinishedPage& page, const PageOutput& output);

// FinishPage, then SaveFinishedPage: the whole way from a straightened
// picture to its file.
FinishedPage SavePage(const cv::Mat& straightened, const PageOutput& output);
