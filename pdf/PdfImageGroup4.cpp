// One-bit page pictures in CCITT Group 4, by libtiff's fax encoder: the
// picture is written as a TIFF of one strip in memory, read back, and the
// strip's bytes are the PDF stream, which CCITTFaxDecode reads with K -1.
#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <tiffio.h>

namespace {

// A file in memory for libtiff's client interface.
struct MemoryFile {
    // The TIFF file's whole contents; Write grows it and Read and Size see it as it stands.
    std::vector<unsigned char> bytes;
    // The read and write position; Seek may put it past the end, where Read then gives nothing and
    // Write fills the gap with zero bytes.
    toff_t at = 0;
};

MemoryFile& FileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

// Copies no more than is left after the position, so a short or empty read returns its true count
// rather than running past the vector.
tmsize_t Read(thandle_t handle, void* data, tmsize_t size) {
    MemoryFile& file = FileOf(handle);
    const toff_t left = file.at < file.bytes.size() ? file.bytes.size() - file.at : 0;
    const auto count = static_cast<std::size_t>(std::min<toff_t>(left, toff_t(size)));
    std::memcpy(data, file.bytes.data() + file.at, count);
    file.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
    MemoryFile& file = FileOf(handle);
    const auto count = static_cast<std::size_t>(size);
    // Growing by resize value-initialises the new bytes, so a write past the end leaves zeros
    // between, as a sparse file would.
    if (file.at + count > file.bytes.size())
        file.bytes.resize(static_cast<std::size_t>(file.at + count));
    std::memcpy(file.bytes.data() + file.at, data, count);
    file.at += count;
    return size;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = FileOf(handle);
    // Any `whence` other than SEEK_CUR or SEEK_END counts from the start.
    const toff_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
    file.at = base + offset;
    return file.at;
}

int Close(thandle_t) {
    return 0;
}

toff_t Size(thandle_t handle) {
    return FileOf(handle).bytes.size();
}

// Returning 0 says the file cannot be mapped, so libtiff reads it through Read.
int Map(thandle_t, void**, toff_t*) {
    return 0;
}

void Unmap(thandle_t, void*, toff_t) {
}

// An open TIFF in memory, closed when it goes.
struct Tiff {
    // TIFFClientOpen returns null on failure, turned here into std::runtime_error; the destructor
    // only closes a TIFF that opened.
    Tiff(MemoryFile& file, const char* mode)
        : tiff(TIFFClientOpen("page", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap)) {
        if (!tiff)
            throw std::runtime_error("the fax encoder could not start");
    }
    ~Tiff() {
        if (tiff)
            TIFFClose(tiff);
    }
    Tiff(const Tiff&) = delete;
    Tiff& operator=(const Tiff&) = delete;
    TIFF* tiff;
};

[[noreturn]] void EncoderFailed() {
    throw std::runtime_error("the fax encoder failed on a page picture");
}

// The picture as a one-strip Group 4 TIFF: 1 bits for ink (0 samples), as
// fax pictures have it.
MemoryFile Encode(const cv::Mat& picture) {
    MemoryFile file;
    Tiff out(file, "w");
    TIFF* tiff = out.tiff;
    const auto width = static_cast<std::uint32_t>(picture.cols);
    const auto height = static_cast<std::uint32_t>(picture.rows);
    // Rows per strip equal to the height make one strip, so strip 0 later holds the whole Group 4
    // stream. MinIsWhite makes a set bit black, matching the row loop below.
    if (!TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) ||
        !TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) ||
        !TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) ||
        !TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) ||
        !TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) ||
        !TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) ||
        !TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) ||
        !TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height))
        EncoderFailed();
    // One bit per pixel, first pixel in the top bit; for 10 columns that is 2 bytes, and pixel 9
    // sets 0x40 in byte 1.
    std::vector<unsigned char> row(std::size_t(picture.cols + 7) / 8);
    for (int y = 0; y < picture.rows; ++y) {
        const unsigned char* in = picture.ptr<unsigned char>(y);
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < picture.cols; ++x) {
            if (in[x] == 0)
                row[std::size_t(x) / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            else if (in[x] != 255)
                throw std::invalid_argument(
                    "a bilevel picture holds a sample other than 0 and 255");
        }
        // Scanlines go in order from row 0, as the compressed strip is written front to back.
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            EncoderFailed();
    }
    // Writes the tags after the strip data, which the reader below needs to find strip 0.
    if (!TIFFWriteDirectory(tiff))
        EncoderFailed();
    return file;
}

} // namespace

PdfImage Group4Image(const cv::Mat& picture) {
    if (picture.empty() || picture.dims != 2)
        throw std::invalid_argument("a page picture needs pixels");
    if (picture.type() != CV_8UC1)
        throw std::invalid_argument("a bilevel picture has one channel of 8 bits");
    MemoryFile file = Encode(picture);
    // Rewinds so the reading TIFF starts at the header.
    file.at = 0;
    Tiff in(file, "r");
    // The compressed byte count of strip 0, not its decoded size.
    const tmsize_t size = TIFFRawStripSize(in.tiff, 0);
    if (size <= 0)
        EncoderFailed();
    PdfImage image;
    image.width = picture.cols;
    image.height = picture.rows;
    image.colour = PdfImage::Colour::Grey;
    image.bitsPerComponent = 1;
    image.filter = PdfImage::Filter::Group4;
    image.data.resize(static_cast<std::size_t>(size));
    // The raw read returns the strip undecoded, the very bytes CCITTFaxDecode takes.
    if (TIFFReadRawStrip(in.tiff, 0, image.data.data(), size) != size)
        EncoderFailed();
    return image;
}
