/*
 * Reads the glyphless font file from the tessdata folder into memory, whole, and throws when it
 * cannot be read.
 */
#include "ocr/GlyphlessFont.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

std::vector<unsigned char> GlyphlessFont(const std::filesystem::path& tessdata) {
    const std::filesystem::path path = tessdata / "pdf.ttf";
    std::ifstream in(path, std::ios::binary);
    // Reads to end of file; a stream that failed to open yields no bytes, so the check below
    // catches both cases.
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.is_open() || bytes.empty())
        throw std::runtime_error("the font for the text layer, " + path.string() +
                                 ", cannot be read; it comes with the package libtesseract5");
    return bytes;
}
