#pragma once

#include "core/FileError.h"
#include "core/PageWord.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>

// The size of a PDF page for a straightened picture.
enum class PaperSize {
    True,   // the picture's own size at the given dots per inch
    A4,     // the picture fitted into A4, centred, the paper turned its way
    Letter, // the same on US Letter
    Auto,   // A4 or Letter where the picture's proportions are within 1.5 %
            // of theirs, else True
};

// "true", "a4", "letter", "auto"; empty for any other text.
std::optional<PaperSize> ParsePaperSize(std::string_view text);

struct PdfPageOptions {
    PaperSize paper = PaperSize::True;
    double dpi = 300; // > 0
};

// Where a picture of `pixels` lies on its page, in PDF points (1/72 inch).
struct PagePlacement {
    double pageWidth = 0, pageHeight = 0;       // the media box
    double x = 0, y = 0, width = 0, height = 0; // the picture, from the bottom left
};
// The longest page side that PDF readers take: 200 inches, 14,400 points.
inline constexpr double LargestPageInches = 200;

// A page of its picture's own size that would be longer than
// LargestPageInches at its dots per inch. The message, in English, names the
// least dots per inch that fit; the values are there for other words.
class PageTooLongError : public std::invalid_argument {
  public:
    PageTooLongError(cv::Size pixels, double dpi);
    cv::Size Pixels() const { return m_pixels; }
    double Dpi() const { return m_dpi; }
    // The least whole dots per inch at which the page fits.
    double LeastDpi() const;

  private:
    cv::Size m_pixels;
    double m_dpi;
};

// Throws std::invalid_argument for a picture without pixels or dpi <= 0, and
// PageTooLongError for a page of its own size longer than the 200 inches a
// side that PDF readers take.
PagePlacement PlacePage(cv::Size pixels, const PdfPageOptions& options);

// A page picture as the PDF holds it: the very bytes of its stream.
struct PdfImage {
    enum class Filter { Dct, Flate, Group4 }; // Group4: CCITTFaxDecode, K -1
    enum class Colour { Grey, Rgb, Cmyk };
    int width = 0, height = 0;
    Colour colour = Colour::Rgb;
    int bitsPerComponent = 8; // 1 (bilevel, Flate or Group4), 8 or 16 (Flate only)
    Filter filter = Filter::Flate;
    std::vector<unsigned char> data;
    // The samples are stored inverted (Adobe's CMYK JPEGs) and are read
    // through Decode [1 0 ...].
    bool inverted = false;
};

// A JPEG file's bytes as a DCT stream, unchanged; its size and colour read
// from its frame header. Throws std::invalid_argument when the bytes are no
// baseline or progressive JPEG.
PdfImage JpegImage(std::vector<unsigned char> jpeg);

// The picture's pixels Flate-compressed: 8 or 16 bits as it holds them
// (floating point from 0 to 1 as 16 bits), grey or RGB (BGR and BGRA
// reordered, alpha dropped); a picture of one 8-bit channel holding only 0
// and 255 as a 1-bit image when `bilevel`, a set bit white. Throws
// std::invalid_argument for an empty picture, signed samples, more than four
// channels, or a `bilevel` picture that is not such.
PdfImage LosslessImage(const cv::Mat& picture, bool bilevel);

// A picture of one 8-bit channel holding only 0 and 255 as a 1-bit image in
// CCITT Group 4, losslessly and several times smaller than Flate makes it;
// 0 is black ink. Throws std::invalid_argument for an empty picture or one
// that is not such, std::runtime_error when the encoder fails.
PdfImage Group4Image(const cv::Mat& picture);

// The page picture for a page that would be saved as a file named with
// `extension` (".jpg", ".png", ...): for JPEG the bytes EncodePicture makes
// for that name; a bilevel picture as 1 bit in Group 4 whatever the
// extension; the rest lossless.
PdfImage PageImage(const cv::Mat& picture, bool bilevel, const std::string& extension);

// A PDF written page by page: each page's stream goes to a spool file beside
// the target as it is added, so that only one page is in memory at a time,
// and Finish writes the document in the pages' order into a temporary file
// beside the target that is then renamed into place (as WriteFileAtomic
// does). Nothing is left behind when it is not finished. AddPage may be
// called from several threads.
class PdfDocument {
  public:
    // `textFont` is the font that the pages' text layers embed: a glyphless
    // TrueType font's bytes (the OCR engine's pdf.ttf, GlyphlessFont); none
    // for a document without text. Throws SaveError naming the file when no
    // spool file can be made beside it.
    explicit PdfDocument(std::string target, std::vector<unsigned char> textFont = {});
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Adds the page that is `order`-th in the document (any order number;
    // pages are sorted by it, those of one number kept in the order they
    // came). Throws SaveError when the spool cannot be written (the pages
    // spooled so far are dropped then, see Failure), and
    // std::invalid_argument for an image without pixels or data, or with
    // bits its filter cannot hold, or for options PlacePage refuses.
    void AddPage(std::size_t order, const PdfImage& image, const PdfPageOptions& options);

    // The same with a text layer of `words` in reading order, laid invisibly
    // over the picture, which stays as it is without them; the words are
    // spooled with the page. Also throws SaveError when there are words to
    // draw and the document has no text font.
    void AddPage(std::size_t order, const PdfImage& image, const PdfPageOptions& options,
                 const std::vector<PageWord>& words);

    std::size_t PageCount() const;

    // The error of the first write to the spool that failed (a full disk, an
    // I/O error), as SaveError carries it; after it no page goes in and the
    // document cannot be finished. Empty while there was none.
    std::optional<FileError> Failure() const;

    // Writes the document of the pages added. Throws SaveError naming the
    // file and the cause in the system's words when there is no page, the
    // spool failed or the write fails; the target is left as it was and no
    // file beside it.
    void Finish();

  private:
    struct Spool;
    std::unique_ptr<Spool> m_spool;
};

// A PDF of the one page, written atomically straight from the image in
// memory: it takes no more room on the disk than the document. Throws as
// AddPage and Finish do.
void SavePdf(const std::string& path, const PdfImage& image, const PdfPageOptions& options);
// The same with a text layer, as AddPage takes it, in `textFont` as the
// document's constructor takes it.
void SavePdf(const std::string& path, const PdfImage& image, const PdfPageOptions& options,
             const std::vector<PageWord>& words, const std::vector<unsigned char>& textFont);
