// Arbitrary bytes as the JPEG of a PDF page: JpegImage either refuses them
// with std::invalid_argument or gives a DCT stream of exactly those bytes,
// with a positive size and the colour that its components say. The JPEG
// seeds of the decoder's corpus start it off.

#include "fuzz/Check.h"
#include "pdf/PdfDocument.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    try {
        const PdfImage image = JpegImage(bytes);
        Check(image.data == bytes, "the stream is the JPEG's own bytes");
        Check(image.width > 0 && image.height > 0, "a JPEG page has a size");
        Check(image.filter == PdfImage::Filter::Dct && image.bitsPerComponent == 8,
              "a JPEG page is an 8-bit DCT stream");
        Check(image.inverted == (image.colour == PdfImage::Colour::Cmyk && image.inverted),
              "only CMYK samples are inverted");
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
