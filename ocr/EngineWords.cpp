#include "ocr/EngineWords.h"

#include "core/Utf8.h"

#include <cstddef>

namespace {

// A run of glyphs of one kind, Chinese or not, from one engine word.
struct Piece {
    std::string text;
    cv::Rect box;
    bool cjk = false;
    std::size_t characters = 0;
    float confidence = 0;
    const EngineWord* word = nullptr;
};

bool SameLine(const EngineWord& a, const EngineWord& b) {
    return a.block == b.block && a.paragraph == b.paragraph && a.line == b.line;
}

std::vector<Piece> Pieces(const EngineWord& word) {
    std::vector<Piece> pieces;
    for (const EngineGlyph& glyph : word.glyphs) {
        for (const char32_t c : DecodeUtf8(glyph.text)) {
            if (c == U' ' || c == U'\t' || c == U'\n' || c == 0x3000)
                continue;
            const bool cjk = IsCjk(c);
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

} // namespace

std::vector<EngineWord> WithoutShadowWords(std::vector<EngineWord> words) {
    std::vector<unsigned char> shadow(words.size(), 0);
    for (std::size_t k = 0; k < words.size(); ++k) {
        const EngineWord& word = words[k];
        for (const EngineWord& other : words) {
            if (SameLine(word, other) || other.confidence <= word.confidence)
                continue;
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
    std::vector<OcrWord> joined;
    bool lastCjk = false;
    std::size_t lastCharacters = 0;
    const EngineWord* lastWord = nullptr;
    int block = -1, paragraph = -1, line = -1;
    for (const EngineWord& word : words) {
        for (Piece& piece : Pieces(word)) {
            if (lastWord == nullptr || word.block != lastWord->block)
                ++block;
            if (lastWord == nullptr || word.block != lastWord->block ||
                word.paragraph != lastWord->paragraph)
                ++paragraph;
            if (lastWord == nullptr || !SameLine(word, *lastWord))
                ++line;
            if (lastWord != nullptr && lastCjk && piece.cjk && SameLine(*lastWord, word) &&
                !WideGap(joined.back().box, piece.box)) {
                OcrWord& into = joined.back();
                const std::size_t characters = lastCharacters + piece.characters;
                into.confidence =
                    float((into.confidence * lastCharacters + piece.confidence * piece.characters) /
                          characters);
                into.text += piece.text;
                into.box |= piece.box;
                lastCharacters = characters;
            } else {
                joined.push_back(
                    {std::move(piece.text), piece.box, piece.confidence, block, paragraph, line});
                lastCharacters = piece.characters;
            }
            lastCjk = piece.cjk;
            lastWord = &word;
        }
    }
    return joined;
}
