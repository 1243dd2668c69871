#include "pdf/PdfDocument.h"

#include "core/ImageFile.h"
#include "pdf/PageFile.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <opencv2/core.hpp>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>

namespace {

[[noreturn]] void NotJpeg(const std::string& why) {
    throw std::invalid_argument("not a baseline or progressive JPEG: " + why);
}

// What the frame header of a JPEG says, and whether Adobe's marker is there
// (whose CMYK files hold every sample inverted).
struct JpegFrame {
    int width = 0, height = 0, components = 0;
    bool adobe = false;
};

unsigned Big16(const unsigned char* bytes) {
    return unsigned(bytes[0]) << 8 | bytes[1];
}

// The start-of-frame segment's body: precision, height, width, components,
// then three bytes for each component.
JpegFrame ReadFrameHeader(const unsigned char* body, std::size_t length) {
    if (length < 6)
        NotJpeg("its frame header is cut short");
    JpegFrame frame;
    frame.height = int(Big16(body + 1));
    frame.width = int(Big16(body + 3));
    frame.components = body[5];
    if (body[0] != 8)
        NotJpeg("its samples are not 8 bits");
    if (frame.width == 0 || frame.height == 0)
        NotJpeg("its frame header gives no size");
    if (frame.components != 1 && frame.components != 3 && frame.components != 4)
        NotJpeg("it has " + std::to_string(frame.components) + " colour components");
    if (length != 6 + 3 * std::size_t(frame.components))
        NotJpeg("its frame header has the wrong length");
    return frame;
}

// Walks the marker segments from the start of the image to the first scan.
// Every length is checked against the bytes there are before it is used.
JpegFrame ReadFrame(const std::vector<unsigned char>& bytes) {
    const std::size_t size = bytes.size();
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        NotJpeg("it does not begin with a start of image");
    std::size_t at = 2;
    std::optional<JpegFrame> frame;
    bool adobe = false;
    for (;;) {
        // A marker is one or more 0xFF bytes and its code.
        if (at >= size || bytes[at] != 0xFF)
            NotJpeg("a marker is missing where one is due");
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            NotJpeg("it ends inside a marker");
        const unsigned char code = bytes[at++];
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue; // markers without a segment
        if (code == 0x00 || code == 0xD8 || code == 0xD9)
            NotJpeg("a misplaced marker comes before the first scan");
        if (size - at < 2)
            NotJpeg("it ends inside a segment's length");
        const std::size_t length = Big16(bytes.data() + at);
        if (length < 2 || length > size - at)
            NotJpeg("a segment runs past the end");
        const unsigned char* body = bytes.data() + at + 2;
        const std::size_t bodyLength = length - 2;
        at += length;

        switch (code) {
        case 0xC0: // baseline
        case 0xC1: // extended sequential, Huffman
        case 0xC2: // progressive, Huffman
            if (frame)
                NotJpeg("it has two frame headers");
            frame = ReadFrameHeader(body, bodyLength);
            break;
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            NotJpeg("it is lossless, hierarchical or arithmetic-coded");
        case 0xEE: // APP14: "Adobe", version, two flag words, colour transform
            if (bodyLength >= 12 && std::memcmp(body, "Adobe", 5) == 0)
                adobe = true;
            break;
        case 0xDA: // start of scan
            if (!frame)
                NotJpeg("a scan comes before the frame header");
            frame->adobe = adobe;
            return *frame;
        default:
            break;
        }
    }
}

// A pipeline's end that keeps what reaches it.
class ByteSink final : public Pipeline {
  public:
    explicit ByteSink(std::vector<unsigned char>& bytes)
        : Pipeline("bytes", nullptr), m_bytes(bytes) {}
    void write(unsigned char const* data, size_t len) override {
        m_bytes.insert(m_bytes.end(), data, data + len);
    }
    void finish() override {}

  private:
    std::vector<unsigned char>& m_bytes;
};

template <typename Sample> void Put(unsigned char*& out, Sample value) {
    if constexpr (sizeof(Sample) == 1) {
        *out++ = value;
    } else {
        // PDF's samples of 16 bits are big-endian.
        *out++ = static_cast<unsigned char>(value >> 8);
        *out++ = static_cast<unsigned char>(value & 0xFF);
    }
}

// One row of BGR(A) or grey(-alpha) samples as RGB or grey, alpha dropped.
template <typename Sample>
void PdfRow(const Sample* in, int width, int channels, unsigned char* out) {
    for (int x = 0; x < width; ++x, in += channels) {
        if (channels <= 2) {
            Put(out, in[0]);
        } else {
            Put(out, in[2]);
            Put(out, in[1]);
            Put(out, in[0]);
        }
    }
}

// One row of 0 and 255 as bits, the first pixel in the top bit, padded with
// zeros to a whole byte. A set bit is white in DeviceGray.
void BitRow(const unsigned char* in, int width, unsigned char* out) {
    std::memset(out, 0, std::size_t(width + 7) / 8);
    for (int x = 0; x < width; ++x) {
        if (in[x] == 255)
            out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        else if (in[x] != 0)
            throw std::invalid_argument("a bilevel picture holds a sample other than 0 and 255");
    }
}

// The picture's rows, each made by `row` into a buffer of `rowBytes`,
// through Flate.
template <typename MakeRow>
std::vector<unsigned char> Deflate(const cv::Mat& picture, std::size_t rowBytes, MakeRow row) {
    std::vector<unsigned char> compressed;
    ByteSink sink(compressed);
    Pl_Flate deflate("flate", &sink, Pl_Flate::a_deflate);
    std::vector<unsigned char> buffer(rowBytes);
    for (int y = 0; y < picture.rows; ++y) {
        row(y, buffer.data());
        deflate.write(buffer.data(), buffer.size());
    }
    deflate.finish();
    return compressed;
}

template <typename Sample> std::vector<unsigned char> DeflateSamples(const cv::Mat& picture) {
    const int channels = picture.channels();
    const std::size_t rowBytes =
        std::size_t(picture.cols) * (channels <= 2 ? 1 : 3) * sizeof(Sample);
    return Deflate(picture, rowBytes, [&](int y, unsigned char* out) {
        PdfRow(picture.ptr<Sample>(y), picture.cols, channels, out);
    });
}

} // namespace

PdfImage JpegImage(std::vector<unsigned char> jpeg) {
    const JpegFrame frame = ReadFrame(jpeg);
    PdfImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.colour = frame.components == 1   ? PdfImage::Colour::Grey
                   : frame.components == 3 ? PdfImage::Colour::Rgb
                                           : PdfImage::Colour::Cmyk;
    image.inverted = frame.components == 4 && frame.adobe;
    image.bitsPerComponent = 8;
    image.filter = PdfImage::Filter::Dct;
    image.data = std::move(jpeg);
    return image;
}

PdfImage LosslessImage(const cv::Mat& picture, bool bilevel) {
    if (picture.empty() || picture.dims != 2)
        throw std::invalid_argument("a page picture needs pixels");
    PdfImage image;
    image.width = picture.cols;
    image.height = picture.rows;
    image.filter = PdfImage::Filter::Flate;
    if (bilevel) {
        if (picture.type() != CV_8UC1)
            throw std::invalid_argument("a bilevel picture has one channel of 8 bits");
        image.colour = PdfImage::Colour::Grey;
        image.bitsPerComponent = 1;
        image.data =
            Deflate(picture, std::size_t(picture.cols + 7) / 8, [&](int y, unsigned char* out) {
                BitRow(picture.ptr<unsigned char>(y), picture.cols, out);
            });
        return image;
    }
    if (picture.channels() > 4)
        throw std::invalid_argument("a page picture has 1 to 4 channels");
    image.colour = picture.channels() <= 2 ? PdfImage::Colour::Grey : PdfImage::Colour::Rgb;
    switch (picture.depth()) {
    case CV_8U:
        image.bitsPerComponent = 8;
        image.data = DeflateSamples<std::uint8_t>(picture);
        return image;
    case CV_16U:
        image.bitsPerComponent = 16;
        image.data = DeflateSamples<std::uint16_t>(picture);
        return image;
    case CV_16F:
    case CV_32F:
    case CV_64F: {
        cv::Mat sixteen;
        picture.convertTo(sixteen, CV_16U, 65535); // rounds, and saturates outside 0 to 1
        image.bitsPerComponent = 16;
        image.data = DeflateSamples<std::uint16_t>(sixteen);
        return image;
    }
    default:
        throw std::invalid_argument("a page picture has unsigned or floating-point samples");
    }
}

PdfImage PageImage(const cv::Mat& picture, bool bilevel, const std::string& extension) {
    if (bilevel)
        return Group4Image(picture);
    const std::string name = "page" + extension;
    if (IsJpegName(name))
        return JpegImage(EncodePicture(name, picture));
    return LosslessImage(picture, false);
}
