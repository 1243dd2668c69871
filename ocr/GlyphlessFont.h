#pragma once

#include "ocr/OcrLanguages.h"

#include <filesystem>
#include <vector>

// The glyphless TrueType font that comes with the OCR engine (pdf.ttf in its
// tessdata folder), which a PDF's text layer embeds so that its words can be
// found and selected but draw nothing; its file's bytes. Throws
// std::runtime_error naming the file and its package (libtesseract5) when it
// cannot be read.
std::vector<unsigned char> GlyphlessFont(const std::filesystem::path& tessdata = TessdataFolder());
