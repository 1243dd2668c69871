#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace cv::freetype {
class FreeType2;
}

// A word of known text where it was printed: the ink of a run of Chinese
// characters, or of other text between spaces and Chinese characters, as the
// recogniser makes its words.
struct PrintedWord {
    std::string text;
    cv::Rect box; // picture pixels
};

// Prints lines of text in black with WenQuanYi Zen Hei (fonts-wqy-zenhei), a
// font with both Chinese and Latin letters.
class TextPrinter {
  public:
    // Throws std::runtime_error when the font is not installed.
    TextPrinter();
    ~TextPrinter();

    // Prints `line` on a BGR picture with the em `pixels` high, its top at
    // `origin.y` and its start at `origin.x`; gives the words with the boxes
    // of their ink. A space advances by a third of the em.
    std::vector<PrintedWord> Print(cv::Mat& picture, const std::string& line, cv::Point origin,
                                   int pixels);

    // How far a text advances the pen, in pixels, with the em `pixels` high.
    int Advance(const std::string& text, int pixels);

  private:
    cv::Ptr<cv::freetype::FreeType2> m_font;
};

// Text as it is compared: every run of white space one space, none at the
// ends and none beside a Chinese character.
std::string NormalisedText(const std::string& text);

// The Levenshtein distance between the code points of the normalised texts,
// over the length of the reference's; 0 for two empty texts, 1 for an empty
// reference and any other text.
double CharacterErrorRate(const std::string& reference, const std::string& recognised);

// Intersection over union of two boxes; 0 when both are empty.
double BoxIoU(const cv::Rect& a, const cv::Rect& b);

// A photo of a letter on a dark desk: fifteen lines of print (12 points at
// 300 pixels per inch) on a light sheet, enough for the orientation search to
// be sure which way they run.
cv::Mat LetterPhoto();
