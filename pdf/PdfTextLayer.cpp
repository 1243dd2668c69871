/*
 * Builds a page's invisible text-layer operators and its font's ToUnicode CMap. Lines groups the
 * words into lines; TextLayerContent then emits one Tf per line and one Tz, Tm and Tj per word,
 * with the word's codes from Codes. TextLayerToUnicode maps every two-byte code outside D800 to
 * DFFF to the same UTF-16 value.
 */
#include "pdf/PdfTextLayer.h"

#include "pdf/PdfNumber.h"

#include "core/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace {

// Four decimals, trailing zeros dropped; a value that will not fit 64 characters throws, naming a
// text position.
std::string Decimal(double value) {
    return PdfNumber(value, "a text position");
}

// The word's characters as a hexadecimal string of two-byte codes.
std::string Codes(const std::string& text, std::size_t& count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<";
    count = 0;
    // Each character becomes four hex digits: U+00E9 gives 00E9. Characters past U+FFFF become
    // FFFD, since a code holds two bytes. count feeds the caller's width calculation.
    for (char32_t c : DecodeUtf8(text)) {
        if (c > 0xFFFF)
            c = 0xFFFD;
        for (const int shift : {12, 8, 4, 0})
            hex += digits[(c >> shift) & 0xF];
        ++count;
    }
    return hex + ">";
}

// Whether two vertical extents lie side by side for more than half of the
// lower one.
bool SideBySide(int top, int bottom, const cv::Rect& box) {
    // Disjoint extents give a negative overlap. Example: top 10, bottom 30 against box y 20,
    // height 20 gives overlap 10, and 20 > 20 fails, so they are not side by side.
    const int overlap = std::min(bottom, box.y + box.height) - std::max(top, box.y);
    return 2 * overlap > std::min(bottom - top, box.height);
}

struct Line {
    std::size_t first = 0, last = 0; // words [first, last)
    int top = 0, bottom = 0;         // picture pixels
};

std::vector<Line> Lines(const std::vector<PageWord>& words) {
    std::vector<Line> lines;
    const PageWord* before = nullptr;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const PageWord& word = words[k];
        if (word.box.width <= 0 || word.box.height <= 0 || word.text.empty())
            continue;
        const int bottom = word.box.y + word.box.height;
        // A word joins the current line only if it starts no further left than the previous kept
        // word and overlaps the line's grown extent. Skipped words can still fall inside [first,
        // last).
        if (before != nullptr && word.box.x >= before->box.x &&
            SideBySide(lines.back().top, lines.back().bottom, word.box)) {
            lines.back().last = k + 1;
            lines.back().top = std::min(lines.back().top, word.box.y);
            lines.back().bottom = std::max(lines.back().bottom, bottom);
        } else {
            lines.push_back({k, k + 1, word.box.y, bottom});
        }
        before = &word;
    }
    return lines;
}

} // namespace

std::string TextLayerContent(const std::vector<PageWord>& words, cv::Size picture,
                             const PagePlacement& placement) {
    // Guards the divisions by the picture's size below.
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    // Picture pixels (y down from the top) to page points (y up from the bottom).
    const double sx = placement.width / picture.width;
    const double sy = placement.height / picture.height;
    std::string content;
    for (const Line& line : Lines(words)) {
        // Font size is the line height in points: 40 pixels at sy 0.5 gives 20. The Descent of
        // -250 raises the baseline 5 points above the line's bottom.
        const double size = (line.bottom - line.top) * sy;
        const double baseline =
            placement.y + placement.height - line.bottom * sy - TextLayerDescent / 1000.0 * size;
        content += std::string(TextLayerFontName) + " " + Decimal(size) + " Tf\n";
        for (std::size_t k = line.first; k < line.last; ++k) {
            const PageWord& word = words[k];
            // Repeats the skip in Lines, because skipped words may lie between a line's first and
            // last.
            if (word.box.width <= 0 || word.box.height <= 0 || word.text.empty())
                continue;
            std::size_t count = 0;
            const std::string codes = Codes(word.text, count);
            const double natural = double(count) * TextLayerGlyphWidth / 1000 * size;
            // Tz percentage that stretches the glyph advances to the box. Four characters at size
            // 20 run 40 points; a 100-pixel box at sx 0.5 is 50 points, giving Tz 125.
            const double scaling = 100 * word.box.width * sx / natural;
            content += Decimal(scaling) + " Tz 1 0 0 1 " + Decimal(placement.x + word.box.x * sx) +
                       " " + Decimal(baseline) + " Tm " + codes + " Tj\n";
        }
    }
    // With no words left, no BT/ET block is written at all.
    if (content.empty())
        return {};
    // Invisible text: neither filled nor stroked, but there to find and select.
    return "BT\n3 Tr\n" + content + "ET\n";
}

std::string TextLayerToUnicode() {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n"
                       "12 dict begin\n"
                       "begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n"
                       "/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Ranges of at most 256 codes, which keep to one last byte; none for the
    // surrogates, which are no characters.
    std::vector<std::string> ranges;
    for (unsigned high = 0; high <= 0xFF; ++high) {
        // High bytes D8 to DF are skipped, leaving 248 ranges.
        if (high >= 0xD8 && high <= 0xDF)
            continue;
        char range[40];
        // For high 0x4E this gives <4E00> <4EFF> <4E00>, so each code maps to itself.
        std::snprintf(range, sizeof range, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
        ranges.emplace_back(range);
    }
    // Each beginbfrange block holds at most 100 entries, so the 248 ranges are split 100, 100 and
    // 48.
    for (std::size_t k = 0; k < ranges.size(); k += 100) {
        const std::size_t count = std::min<std::size_t>(100, ranges.size() - k);
        cmap += std::to_string(count) + " beginbfrange\n";
        for (std::size_t j = k; j < k + count; ++j)
            cmap += ranges[j];
        cmap += "endbfrange\n";
    }
    return cmap + "endcmap\n"
                  "CMapName currentdict /CMap defineresource pop\n"
                  "end\n"
                  "end\n";
}
