/*
 * Turns the engine's words into OcrWords in three passes. Each word is cut into pieces of Chinese
 * or other text, with blanks dropped. ASCII punctuation that sits alone among Chinese pieces is
 * then made full-width. Finally, Chinese pieces that follow each other on a line are merged. Each
 * piece points back to its EngineWord for line numbers, so the words it came from must outlive the
 * pieces. WithoutShadowWords is a separate filter on the engine's words.
 */
#include "ocr/EngineWords.h"

#include "core/Utf8.h"

#include <cstddef>

namespace {

// A run of glyphs of one kind, Chinese or not, from one engine word.
struct Piece {
    std::string text;
    cv::Rect box;
    bool cjk = false;
    // The number of code points in the piece, at least one once the piece exists; it weights the
    // confidence when pieces are joined.
    std::size_t characters = 0;
    float confidence = 0;
    const EngineWord* word = nullptr;
};

// Two words share a line only when block, paragraph and line all match.
bool SameLine(const EngineWord& a, const EngineWord& b) {
    return a.block == b.block && a.paragraph == b.paragraph && a.line == b.line;
}

std::vector<Piece> Pieces(const EngineWord& word) {
    std::vector<Piece> pieces;
    for (const EngineGlyph& glyph : word.glyphs) {
        for (const char32_t c : DecodeUtf8(glyph.text)) {
            // Blanks, U+3000 included, are skipped, so a word made only of blanks gives no pieces
            // and no OcrWord.
            if (c == U' ' || c == U'\t' || c == U'\n' || c == 0x3000)
                continue;
            const bool cjk = IsCjk(c);
            // A change of kind starts a new piece boxed by this glyph; since the vector is per
            // word, no piece spans two engine words.
            if (pieces.empty() || pieces.back().cjk != cjk) {
                pieces.push_back({{}, glyph.box, cjk, 0, word.confidence, &word});
            } else if (pieces.back().box != glyph.box) {
                pieces.back().box |= glyph.box;
            }
            AppendUtf8(pieces.back().text, c);
            ++pieces.back().characters;
        }
    }
    // A word of one kind keeps the engine's own box.
    if (pieces.size() == 1)
        pieces.front().box = word.box;
    return pieces;
}

// The full-width form of punctuation that Chinese text writes so, for ASCII
// punctuation that the engine read between Chinese characters; 0 for other
// characters.
char32_t FullWidth(char32_t c) {
    switch (c) {
    case U',':
        return U'\uFF0C';
    case U':':
        return U'\uFF1A';
    case U';':
        return U'\uFF1B';
    case U'!':
        return U'\uFF01';
    case U'?':
        return U'\uFF1F';
    case U'(':
        return U'\uFF08';
    case U')':
        return U'\uFF09';
    default:
        return 0;
    }
}

bool Neighbours(const Piece& left, const Piece& right) {
    return SameLine(*left.word, *right.word) && !WideGap(left.box, right.box);
}

// The engine at times reads a Chinese comma or colon as its ASCII form, which
// would split the characters around it into two words. Punctuation alone
// between Chinese characters, or after them at a line's end, becomes
// full-width and Chinese.
void WidenPunctuation(std::vector<Piece>& pieces) {
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        if (piece.cjk || k == 0)
            continue;
        const Piece& left = pieces[k - 1];
        const bool leftCjk = left.cjk && Neighbours(left, piece);
        // The engine's line numbers decide where a line ends, not the geometry.
        const bool lineEnds = k + 1 == pieces.size() || !SameLine(*piece.word, *pieces[k + 1].word);
        const bool rightCjk = !lineEnds && pieces[k + 1].cjk && Neighbours(piece, pieces[k + 1]);
        // The comma widens in "中,中" and in "中," at a line's end; it stays ASCII in "中,a".
        if (!leftCjk || !(rightCjk || lineEnds))
            continue;
        std::string wide;
        for (const char32_t c : DecodeUtf8(piece.text)) {
            const char32_t full = FullWidth(c);
            // A single character without a full-width form leaves the whole piece as read, so ",."
            // stays ASCII.
            if (full == 0) {
                wide.clear();
                break;
            }
            AppendUtf8(wide, full);
        }
        if (wide.empty())
            continue;
        piece.text = wide;
        // Now Chinese, it joins its neighbours later, and counts as Chinese on the left of the
        // next piece in this loop.
        piece.cjk = true;
    }
}

} // namespace

std::vector<EngineWord> WithoutShadowWords(std::vector<EngineWord> words) {
    // All flags are set before any word is dropped, so a word that is itself a shadow can still
    // mark another.
    std::vector<unsigned char> shadow(words.size(), 0);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const EngineWord& word = words[k];
        for (const EngineWord& other : words) {
            // Only a word on another line with strictly higher confidence can cover a word, so of
            // two equally confident words neither is dropped.
            if (SameLine(word, other) || other.confidence <= word.confidence)
                continue;
            // A 10 by 10 box is dropped when 50 of its pixels are covered, and kept at 49.
            if (2 * (word.box & other.box).area() >= word.box.area()) {
                shadow[k] = 1;
                break;
            }
        }
    }
    std::vector<EngineWord> kept;
    kept.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k)
        if (!shadow[k])
            kept.push_back(std::move(words[k]));
    return kept;
}

std::vector<OcrWord> JoinEngineWords(const std::vector<EngineWord>& words) {
    std::vector<Piece> pieces;
    for (const EngineWord& word : words)
        for (Piece& piece : Pieces(word))
            pieces.push_back(std::move(piece));
    WidenPunctuation(pieces);

    std::vector<OcrWord> joined;
    std::size_t lastCharacters = 0;
    // The counters start at -1 so the first piece gets 0 for each; paragraphs and lines keep
    // counting across blocks.
    int block = -1, paragraph = -1, line = -1;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        const EngineWord& word = *piece.word;
        const Piece* last = k > 0 ? &pieces[k - 1] : nullptr;
        if (last == nullptr || word.block != last->word->block)
            ++block;
        if (last == nullptr || word.block != last->word->block ||
            word.paragraph != last->word->paragraph)
            ++paragraph;
        if (last == nullptr || !SameLine(word, *last->word))
            ++line;
        // The gap is measured from the whole word joined so far, not just the last piece.
        if (last != nullptr && last->cjk && piece.cjk && SameLine(*last->word, word) &&
            !WideGap(joined.back().box, piece.box)) {
            OcrWord& into = joined.back();
            const std::size_t characters = lastCharacters + piece.characters;
            // This is a mean weighted by characters: two at 90 then one at 60 give (180 + 60) / 3
            // = 80.
            into.confidence =
                float((into.confidence * lastCharacters + piece.confidence * piece.characters) /
                      characters);
            into.text += piece.text;
            into.box |= piece.box;
            lastCharacters = characters;
        } else {
            joined.push_back(
                {{std::move(piece.text), piece.box}, piece.confidence, block, paragraph, line});
            lastCharacters = piece.characters;
        }
    }
    return joined;
}
