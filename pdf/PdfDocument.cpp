#include "pdf/PdfDocument.h"
#include "pdf/PdfNumber.h"

#include "core/Errors.h"
#include "core/ImageFile.h"
#include "pdf/PdfTextLayer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// The system refused with `error`.
[[noreturn]] void Fail(const std::string& path, int error) {
    throw SaveError({FileError::What::System, path, error});
}

[[noreturn]] void Fail(const std::string& path, FileError::What what, std::string detail = {}) {
    throw SaveError({what, path, 0, std::move(detail)});
}

// What is kept of a page while its stream waits in the spool: where its
// bytes are, and the image without them.
struct SpooledPage {
    std::size_t order = 0;
    std::uint64_t offset = 0;
    std::size_t length = 0;
    PdfImage image; // data empty
    PagePlacement placement;
    // The text layer's operators, in the spool after the image's bytes.
    std::uint64_t textOffset = 0;
    std::size_t textLength = 0;
};

// Throws std::invalid_argument for an image that no PDF reader could draw.
void CheckImage(const PdfImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.data.empty())
        throw std::invalid_argument("a page image needs pixels and stream data");
    const int bits = image.bitsPerComponent;
    const bool bilevel = bits == 1 && image.colour == PdfImage::Colour::Grey;
    const bool fits = image.filter == PdfImage::Filter::Dct ? bits == 8
                      : image.filter == PdfImage::Filter::Group4
                          ? bilevel
                          : bits == 8 || bits == 16 || bilevel;
    if (!fits)
        throw std::invalid_argument("a page image has " + std::to_string(bits) +
                                    " bits per component, which its kind cannot hold");
}

PdfImage WithoutData(const PdfImage& image) {
    PdfImage header;
    header.width = image.width;
    header.height = image.height;
    header.colour = image.colour;
    header.inverted = image.inverted;
    header.bitsPerComponent = image.bitsPerComponent;
    header.filter = image.filter;
    return header;
}

void WriteAt(int fd, const unsigned char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        data += written;
        size -= std::size_t(written);
        offset += std::uint64_t(written);
    }
}

// Reads the spool's bytes from `offset` on into `data`; a spool that ends
// early is an input/output error.
void ReadAt(int fd, unsigned char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t read = pread(fd, data, size, off_t(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw std::system_error(read < 0 ? errno : EIO, std::generic_category());
        data += read;
        size -= std::size_t(read);
        offset += std::uint64_t(read);
    }
}

// The end of the writer's pipeline: its many small pieces gathered into
// blocks for the descriptor. It never throws: the writer finishes its
// pipelines in destructors too, where an exception would end the program.
// After a failed write it takes nothing more, and Error says why.
class DescriptorSink final : public Pipeline {
  public:
    explicit DescriptorSink(int fd) : Pipeline("descriptor", nullptr), m_fd(fd) {
        m_block.reserve(BlockSize);
    }
    void write(unsigned char const* data, size_t len) override {
        if (m_error)
            return;
        if (m_block.size() + len > BlockSize)
            Flush();
        if (len >= BlockSize)
            Put(data, len);
        else
            m_block.insert(m_block.end(), data, data + len);
    }
    void finish() override { Flush(); }
    // The error number of the failed write; 0 while every write went through.
    int Error() const { return m_error; }

  private:
    static constexpr std::size_t BlockSize = 1 << 16;
    void Put(const unsigned char* data, std::size_t size) {
        if (m_error)
            return;
        try {
            WriteAll(m_fd, data, size);
        } catch (const std::system_error& e) {
            m_error = e.code().value();
        }
    }
    void Flush() {
        Put(m_block.data(), m_block.size());
        m_block.clear();
    }
    int m_fd;
    int m_error = 0;
    std::vector<unsigned char> m_block;
};

std::string Number(double value) {
    return PdfNumber(value, "a page measure");
}

QPDFObjectHandle Real(double value) {
    return QPDFObjectHandle::newReal(value, 4, true);
}

const char* ColourSpace(PdfImage::Colour colour) {
    switch (colour) {
    case PdfImage::Colour::Grey:
        return "/DeviceGray";
    case PdfImage::Colour::Rgb:
        return "/DeviceRGB";
    case PdfImage::Colour::Cmyk:
        return "/DeviceCMYK";
    }
    throw std::invalid_argument("unknown colour space");
}

int Components(PdfImage::Colour colour) {
    return colour == PdfImage::Colour::Grey ? 1 : colour == PdfImage::Colour::Rgb ? 3 : 4;
}

// The page's image XObject, whose data `provide` puts out only while the
// writer writes it; the data passes through as it is, as it is already in
// the form its filter names.
QPDFObjectHandle ImageStream(QPDF& pdf, const PdfImage& image,
                             const std::function<void(Pipeline*)>& provide) {
    QPDFObjectHandle stream = pdf.newStream();
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(ColourSpace(image.colour)));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(image.bitsPerComponent));
    if (image.inverted) {
        QPDFObjectHandle decode = QPDFObjectHandle::newArray();
        for (int i = 0; i < Components(image.colour); ++i) {
            decode.appendItem(QPDFObjectHandle::newInteger(1));
            decode.appendItem(QPDFObjectHandle::newInteger(0));
        }
        dict.replaceKey("/Decode", decode);
    }
    const char* filter = image.filter == PdfImage::Filter::Dct      ? "/DCTDecode"
                         : image.filter == PdfImage::Filter::Group4 ? "/CCITTFaxDecode"
                                                                    : "/FlateDecode";
    QPDFObjectHandle parameters = QPDFObjectHandle::newNull();
    if (image.filter == PdfImage::Filter::Group4) {
        // Group 4 coding; the decoded 0 bits are black, as DeviceGray draws them.
        parameters = QPDFObjectHandle::newDictionary();
        parameters.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
        parameters.replaceKey("/Columns", QPDFObjectHandle::newInteger(image.width));
        parameters.replaceKey("/Rows", QPDFObjectHandle::newInteger(image.height));
        parameters.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(false));
    }
    stream.replaceStreamData(provide, QPDFObjectHandle::newName(filter), parameters);
    stream.setFilterOnWrite(false);
    return stream;
}

// Puts out a spooled page's image stream, read back from the spool a block at
// a time. A failed read sets `readError`: the writer may take it for a
// stream it cannot read and go on, and the document is not finished then.
std::function<void(Pipeline*)> FromSpool(int spool, const SpooledPage& page,
                                         const std::shared_ptr<int>& readError) {
    const std::uint64_t offset = page.offset;
    const std::size_t length = page.length;
    return [spool, offset, length, readError](Pipeline* out) {
        std::vector<unsigned char> block(std::min<std::size_t>(length, 1 << 20));
        for (std::size_t done = 0; done < length;) {
            const std::size_t size = std::min(block.size(), length - done);
            try {
                ReadAt(spool, block.data(), size, offset + done);
            } catch (const std::system_error& e) {
                *readError = e.code().value();
                throw;
            }
            out->write(block.data(), size);
            done += size;
        }
        out->finish();
    };
}

QPDFObjectHandle Name(const char* name) {
    return QPDFObjectHandle::newName(name);
}

// The text layer's font, shared by the pages: a Type0 font over a TrueType
// CIDFont whose codes are its CIDs (Identity-H) and its glyph numbers
// (CIDToGIDMap Identity); every code maps to its own Unicode value.
QPDFObjectHandle TextLayerFont(QPDF& pdf, const std::vector<unsigned char>& font) {
    QPDFObjectHandle file =
        pdf.newStream(std::string(reinterpret_cast<const char*>(font.data()), font.size()));
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(std::int64_t(font.size())));

    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", Name("/FontDescriptor"));
    descriptor.replaceKey("/FontName", Name("/InvisibleText"));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(5)); // fixed pitch, symbolic
    // From descent to ascent the font spans its size: a word's box is its
    // line's.
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    for (const int value : {0, TextLayerDescent, TextLayerGlyphWidth, TextLayerAscent})
        box.appendItem(QPDFObjectHandle::newInteger(value));
    descriptor.replaceKey("/FontBBox", box);
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(TextLayerAscent));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(TextLayerDescent));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(TextLayerAscent));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey("/FontFile2", file);

    QPDFObjectHandle cidFont = QPDFObjectHandle::newDictionary();
    cidFont.replaceKey("/Type", Name("/Font"));
    cidFont.replaceKey("/Subtype", Name("/CIDFontType2"));
    cidFont.replaceKey("/BaseFont", Name("/InvisibleText"));
    cidFont.replaceKey("/CIDSystemInfo",
                       QPDFObjectHandle::parse("<< /Registry (Adobe) /Ordering (Identity) "
                                               "/Supplement 0 >>"));
    cidFont.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    cidFont.replaceKey("/DW", QPDFObjectHandle::newInteger(TextLayerGlyphWidth));
    cidFont.replaceKey("/CIDToGIDMap", Name("/Identity"));

    QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
    type0.replaceKey("/Type", Name("/Font"));
    type0.replaceKey("/Subtype", Name("/Type0"));
    type0.replaceKey("/BaseFont", Name("/InvisibleText"));
    type0.replaceKey("/Encoding", Name("/Identity-H"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(pdf.makeIndirectObject(cidFont));
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", pdf.newStream(TextLayerToUnicode()));
    return pdf.makeIndirectObject(type0);
}

// Adds a page of the image (without its data, which `provide` puts out) at
// its place, with the text layer's operators `text`. `font` is the text
// layer's font, or null when no page has text.
void AddToDocument(QPDF& pdf, const PdfImage& image, const PagePlacement& at,
                   const std::function<void(Pipeline*)>& provide, const std::string& text,
                   QPDFObjectHandle font) {
    // The image's unit square scaled onto its place on the page.
    std::string content = "q " + Number(at.width) + " 0 0 " + Number(at.height) + " " +
                          Number(at.x) + " " + Number(at.y) + " cm /Im0 Do Q\n";
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle objects = QPDFObjectHandle::newDictionary();
    objects.replaceKey("/Im0", ImageStream(pdf, image, provide));
    resources.replaceKey("/XObject", objects);
    if (!text.empty()) {
        content += text;
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey(TextLayerFontName, font);
        resources.replaceKey("/Font", fonts);
    }

    QPDFObjectHandle media = QPDFObjectHandle::newArray();
    for (const double value : {0.0, 0.0, at.pageWidth, at.pageHeight})
        media.appendItem(Real(value));

    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dict.replaceKey("/MediaBox", media);
    dict.replaceKey("/Resources", resources);
    dict.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
}

// A page checked and placed, with its text layer's operators, ready to be
// spooled or written.
struct PreparedPage {
    SpooledPage page;
    std::string text;
};

// Throws what AddPage throws for the page, naming `target`.
PreparedPage Prepare(const std::string& target, const PdfImage& image,
                     const PdfPageOptions& options, const std::vector<PageWord>& words,
                     const std::vector<unsigned char>& font) {
    CheckImage(image);
    PreparedPage prepared;
    SpooledPage& page = prepared.page;
    page.length = image.data.size();
    page.image = WithoutData(image);
    page.placement = PlacePage({image.width, image.height}, options);
    prepared.text = TextLayerContent(words, {image.width, image.height}, page.placement);
    if (!prepared.text.empty() && font.empty())
        Fail(target, FileError::What::Library, "the text layer has no font");
    page.textLength = prepared.text.size();
    return prepared;
}

// Adds the pages to a new document, `add(pdf, k, font)` the k-th of `count`,
// and writes it to `target` atomically. Throws SaveError naming the file and
// the cause in the system's words; `readError` is where a page's data that
// could not be read puts its error number.
void WriteDocument(const std::string& target, std::size_t count,
                   const std::vector<unsigned char>* font, bool sixteen,
                   const std::shared_ptr<int>& readError,
                   const std::function<void(QPDF&, std::size_t, QPDFObjectHandle)>& add) {
    try {
        QPDF pdf;
        pdf.emptyPDF();
        // A failure is told once, by what is thrown.
        pdf.setSuppressWarnings(true);
        const QPDFObjectHandle fonts =
            font ? TextLayerFont(pdf, *font) : QPDFObjectHandle::newNull();
        for (std::size_t k = 0; k < count; ++k)
            add(pdf, k, fonts);
        WriteFileAtomic(target, [&](int fd) {
            DescriptorSink sink(fd);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&sink);
            // The images' streams pass through as they are; only the small
            // content streams are compressed.
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setCompressStreams(true);
            // The same pages give the same bytes: no time or name in the ID.
            writer.setDeterministicID(true);
            if (sixteen)
                writer.setMinimumPDFVersion("1.5"); // the first with 16-bit samples
            // A failed write or read is told in the system's words, whatever
            // the writer makes of it.
            const auto failed = [&] {
                if (const int error = sink.Error() ? sink.Error() : *readError)
                    throw std::system_error(error, std::generic_category());
            };
            try {
                writer.write();
            } catch (const std::exception&) {
                failed();
                throw;
            }
            failed();
        });
    } catch (const SaveError&) {
        throw;
    } catch (const std::system_error& e) {
        Fail(target, e.code().value());
    } catch (const std::runtime_error& e) {
        // qpdf's own failures, in words of its own.
        Fail(target, FileError::What::Library, e.what());
    }
}

std::filesystem::path FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

struct PdfDocument::Spool {
    Spool(std::string path, const std::filesystem::path& folder, std::vector<unsigned char> font)
        : target(std::move(path)), font(std::move(font)), file(folder) {}

    const std::string target;
    const std::vector<unsigned char> font; // the text layers'; empty without text
    TemporaryFile file;       // the pages' streams one after another
    mutable std::mutex mutex; // guards what follows and the writes to the file
    // The error number of the first failed write to the spool: the document
    // cannot be finished after it.
    int failure = 0;
    std::uint64_t end = 0;
    std::vector<SpooledPage> pages;
};

PdfDocument::PdfDocument(std::string target, std::vector<unsigned char> textFont) {
    try {
        const std::filesystem::path folder = FolderOf(target);
        m_spool = std::make_unique<Spool>(target, folder, std::move(textFont));
    } catch (const std::system_error& e) {
        Fail(target, e.code().value());
    }
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::AddPage(std::size_t order, const PdfImage& image, const PdfPageOptions& options) {
    AddPage(order, image, options, {});
}

void PdfDocument::AddPage(std::size_t order, const PdfImage& image, const PdfPageOptions& options,
                          const std::vector<PageWord>& words) {
    PreparedPage prepared = Prepare(m_spool->target, image, options, words, m_spool->font);
    SpooledPage& page = prepared.page;
    const std::string& text = prepared.text;
    page.order = order;

    const std::lock_guard lock(m_spool->mutex);
    if (m_spool->failure)
        Fail(m_spool->target, m_spool->failure);
    page.offset = m_spool->end;
    page.textOffset = page.offset + page.length;
    try {
        const int fd = m_spool->file.Fd();
        WriteAt(fd, image.data.data(), image.data.size(), page.offset);
        WriteAt(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                page.textOffset);
    } catch (const std::system_error& e) {
        // A full disk or an I/O error: the pages spooled so far give their
        // room back at once, and no later page is written.
        m_spool->failure = e.code().value();
        m_spool->pages.clear();
        [[maybe_unused]] const int freed = ftruncate(m_spool->file.Fd(), 0);
        Fail(m_spool->target, m_spool->failure);
    }
    m_spool->end = page.textOffset + page.textLength;
    m_spool->pages.push_back(std::move(page));
}

std::size_t PdfDocument::PageCount() const {
    const std::lock_guard lock(m_spool->mutex);
    return m_spool->pages.size();
}

std::optional<FileError> PdfDocument::Failure() const {
    const std::lock_guard lock(m_spool->mutex);
    if (!m_spool->failure)
        return std::nullopt;
    return FileError{FileError::What::System, m_spool->target, m_spool->failure};
}

void PdfDocument::Finish() {
    const std::lock_guard lock(m_spool->mutex);
    const std::string& target = m_spool->target;
    if (m_spool->failure)
        Fail(target, m_spool->failure);
    if (m_spool->pages.empty())
        Fail(target, FileError::What::NoPages);
    std::vector<const SpooledPage*> pages;
    for (const SpooledPage& page : m_spool->pages)
        pages.push_back(&page);
    // Pages of one order number keep the order they were added in.
    std::stable_sort(pages.begin(), pages.end(), [](const SpooledPage* a, const SpooledPage* b) {
        return a->order < b->order;
    });

    const bool text = std::any_of(pages.begin(), pages.end(),
                                  [](const SpooledPage* page) { return page->textLength > 0; });
    const bool sixteen = std::any_of(pages.begin(), pages.end(), [](const SpooledPage* page) {
        return page->image.bitsPerComponent == 16;
    });
    const int spool = m_spool->file.Fd();
    const auto readError = std::make_shared<int>(0);
    WriteDocument(target, pages.size(), text ? &m_spool->font : nullptr, sixteen, readError,
                  [&](QPDF& pdf, std::size_t k, QPDFObjectHandle font) {
                      const SpooledPage& page = *pages[k];
                      std::string words(page.textLength, '\0');
                      ReadAt(spool, reinterpret_cast<unsigned char*>(words.data()), words.size(),
                             page.textOffset);
                      AddToDocument(pdf, page.image, page.placement,
                                    FromSpool(spool, page, readError), words, font);
                  });
}

void SavePdf(const std::string& path, const PdfImage& image, const PdfPageOptions& options) {
    SavePdf(path, image, options, {}, {});
}

void SavePdf(const std::string& path, const PdfImage& image, const PdfPageOptions& options,
             const std::vector<PageWord>& words, const std::vector<unsigned char>& textFont) {
    // One page is in memory already: it goes straight into the file, which
    // takes no more room than the document.
    const PreparedPage prepared = Prepare(path, image, options, words, textFont);
    const std::function<void(Pipeline*)> provide = [&image](Pipeline* out) {
        out->write(image.data.data(), image.data.size());
        out->finish();
    };
    WriteDocument(path, 1, prepared.text.empty() ? nullptr : &textFont,
                  image.bitsPerComponent == 16,
                  std::make_shared<int>(0), [&](QPDF& pdf, std::size_t, QPDFObjectHandle font) {
                      AddToDocument(pdf, prepared.page.image, prepared.page.placement, provide,
                                    prepared.text, font);
                  });
}
