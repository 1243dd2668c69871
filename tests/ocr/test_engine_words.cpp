/*
 * Tests how engine words become page words. JoinEngineWords joins Chinese runs, splits mixed
 * scripts, parts wide gaps and renumbers lines. WithoutShadowWords drops a less sure word that
 * overlaps a word of another line. WithoutDoubtfulWords drops unsure words and renumbers the
 * blocks, paragraphs and lines left. PageText renders each result. The Word helper lays glyphs on
 * a grid: line n sits at y = 100 + 60n, and each glyph is 4 pixels narrower than its step.
 */
#include "ocr/EngineWords.h"
#include "ocr/OcrPage.h"

#include <gtest/gtest.h>

namespace {

// An engine word of glyphs `height` high and `width` wide, one after the
// other from x on line `line` of paragraph `paragraph`.
EngineWord Word(const std::vector<std::string>& glyphs, int x, int width, float confidence,
                int line = 0, int paragraph = 0, int height = 40) {
    EngineWord word;
    const int y = 100 + 60 * line;
    for (std::size_t k = 0; k < glyphs.size(); ++k)
        word.glyphs.push_back({glyphs[k], {x + int(k) * width, y, width - 4, height}});
    // Two glyphs with a step of 44 from x 0 give the box {0, 100, 84, 40}.
    word.box = {x, y, int(glyphs.size()) * width - 4, height};
    word.confidence = confidence;
    word.paragraph = paragraph;
    word.line = line;
    return word;
}

struct Expected {
    std::string text;
    cv::Rect box;
    float confidence;
    int line;
};

struct JoinCase {
    const char* name;
    std::vector<EngineWord> words;
    std::vector<Expected> joined;
    std::string pageText;
};

TEST(JoinEngineWords, ChineseRunsJoinAndScriptsSeparate) {
    const JoinCase cases[] = {
        {"chinese characters of a line make one word",
         {Word({"文", "档"}, 0, 44, 90), Word({"扫"}, 88, 44, 60), Word({"描"}, 132, 44, 90)},
         {{"文档扫描", {0, 100, 172, 40}, 82.5f, 0}},
         "文档扫描\n"},
        {"a word mixing scripts is cut where they meet",
         {Word({"的"}, 0, 44, 80), Word({"的", "P", "D", "F"}, 44, 30, 70)},
         {{"的的", {0, 100, 70, 40}, 75.0f, 0}, {"PDF", {74, 100, 86, 40}, 70.0f, 0}},
         "的的PDF\n"},
        {"a gap wider than the line is high parts a table's columns",
         {Word({"第", "一"}, 0, 44, 90), Word({"第", "二"}, 200, 44, 90)},
         {{"第一", {0, 100, 84, 40}, 90.0f, 0}, {"第二", {200, 100, 84, 40}, 90.0f, 0}},
         "第一 第二\n"},
        {"latin words keep the engine's words",
         {Word({"T", "h", "e"}, 0, 20, 95), Word({"f", "o", "x"}, 70, 20, 85)},
         {{"The", {0, 100, 56, 40}, 95.0f, 0}, {"fox", {70, 100, 56, 40}, 85.0f, 0}},
         "The fox\n"},
        {"lines and paragraphs never join, and are numbered anew",
         {Word({"文"}, 0, 44, 90, 1), Word({"档"}, 44, 44, 90, 3), Word({"页"}, 88, 44, 90, 4, 2)},
         {{"文", {0, 160, 40, 40}, 90.0f, 0},
          {"档", {44, 280, 40, 40}, 90.0f, 1},
          {"页", {88, 340, 40, 40}, 90.0f, 2}},
         "文\n档\n\n页\n"},
        {"ascii punctuation between chinese characters becomes full-width",
         {Word({"文", "档"}, 0, 44, 90), Word({","}, 88, 20, 80), Word({"页"}, 112, 44, 90),
          Word({"!"}, 156, 20, 70)},
         {{"文档，页！", {0, 100, 172, 40}, 84.0f, 0}},
         "文档，页！\n"},
        {"and stays as it is between latin words",
         {Word({"a"}, 0, 20, 90), Word({","}, 20, 20, 90), Word({"b"}, 60, 20, 90)},
         {{"a", {0, 100, 16, 40}, 90.0f, 0},
          {",", {20, 100, 16, 40}, 90.0f, 0},
          {"b", {60, 100, 16, 40}, 90.0f, 0}},
         "a , b\n"},
        {"spaces and empty glyphs are dropped",
         {Word({"", " "}, 0, 20, 10), Word({"a", " ", "b"}, 100, 20, 50)},
         {{"ab", {100, 100, 56, 40}, 50.0f, 0}},
         "ab\n"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<OcrWord> joined = JoinEngineWords(c.words);
        ASSERT_EQ(joined.size(), c.joined.size());
        for (std::size_t k = 0; k < joined.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(joined[k].text, c.joined[k].text);
            EXPECT_EQ(joined[k].box, c.joined[k].box);
            EXPECT_FLOAT_EQ(joined[k].confidence, c.joined[k].confidence);
            EXPECT_EQ(joined[k].line, c.joined[k].line);
        }
        EXPECT_EQ(PageText(joined), c.pageText);
    }
}

TEST(WithoutShadowWords, DropsWordsOverASurerWordOfAnotherLine) {
    EngineWord line = Word({"扫", "描"}, 100, 44, 92, 1);
    EngineWord shadow = Word({"t", "t"}, 120, 16, 50, 0, 0, 30);
    shadow.box.y = line.box.y - 5; // the tops of the line's characters
    EngineWord unsure = shadow;
    unsure.confidence = 95;
    EngineWord sameLine = shadow;
    sameLine.line = 1;
    const struct {
        const char* name;
        std::vector<EngineWord> words;
        // A shadow is dropped only when it is less sure than the word it overlaps and lies on
        // another line; the line itself always survives, as the last word.
        std::size_t kept;
    } cases[] = {
        {"a shadow of the line below", {shadow, line}, 1},
        {"a word surer than the line", {unsure, line}, 2},
        {"overlapping words of one line", {sameLine, line}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EngineWord> kept = WithoutShadowWords(c.words);
        ASSERT_EQ(kept.size(), c.kept);
        EXPECT_EQ(kept.back().box, line.box);
    }
}

} // namespace

namespace {

TEST(WithoutDoubtfulWords, LeavesOutWhatTheEngineIsUnsureOfAndNumbersTheRestAnew) {
    // As JoinEngineWords gives them: text, box, confidence, block, paragraph, line.
    const std::vector<OcrWord> words{
        {"Dear", {0, 0, 80, 40}, 95, 0, 0, 0},
        {"probdyl", {90, 0, 120, 40}, 12, 0, 0, 0},
        {"~", {0, 60, 20, 40}, 45, 0, 0, 1}, // its line holds nothing else
        {"文档扫描", {0, 120, 172, 40}, 82.5f, 0, 1, 2},
        {"srchebycligch", {0, 180, 220, 40}, DoubtfulWord - 0.1f, 1, 2, 3},
        {"fox", {0, 240, 56, 40}, DoubtfulWord, 2, 3, 4},
    };
    const std::vector<OcrWord> kept = WithoutDoubtfulWords(words);
    ASSERT_EQ(kept.size(), 3u);
    const struct {
        const char* text;
        int block, paragraph, line;
    } expected[] = {{"Dear", 0, 0, 0}, {"文档扫描", 0, 1, 1}, {"fox", 1, 2, 2}};
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(kept[k].text, expected[k].text);
        EXPECT_EQ(kept[k].block, expected[k].block);
        EXPECT_EQ(kept[k].paragraph, expected[k].paragraph);
        EXPECT_EQ(kept[k].line, expected[k].line);
    }
    // Each paragraph change shows as a blank line in the page text.
    EXPECT_EQ(PageText(kept), "Dear\n\n文档扫描\n\nfox\n");
}

} // namespace
