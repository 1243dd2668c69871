// The text layer's character error rate on crops of real phone photos whose
// text was transcribed by hand (tests/data/ocr/photo-text): each crop, in
// colour as straightened, is read by the recogniser after each page filter
// and as it is, and beside that by the usual OCR pipeline, the engine's
// English model with its own page layout on a Sauvola (window 51, k 0.2)
// and on an Otsu black-and-white copy. The filters judge a page by its
// size, taken as A4: each crop is laid on an A4 sheet of its paper's colour
// at its resolution, filtered so, and cut out again. CER: the Levenshtein
// distance over characters, white space normalised, over the known text's
// length; the totals are over all characters of the print and of the
// handwriting.
//
// build/release/bench/ocr/eval_photo_text [--show] [FOLDER]
//   --show  prints every reading beside the known text
#include "ocr/Recogniser.h"
#include "page/PageFilter.h"
#include "tests/ocr/PrintedText.h"

#include "core/Utf8.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#include <tesseract/baseapi.h>

namespace {

struct Crop {
    const char* name;
    double ppi;
    bool handwriting;
};

constexpr Crop Crops[] = {
    {"print-on-dark-desk", 150, false}, {"print-on-white-desk", 150, false},
    {"handwriting-lines", 150, true},   {"handwriting-in-a-box", 150, true},
    {"handwriting-large", 75, true},    {"handwriting-list-line", 150, true},
};

// The crop laid on an A4 sheet of its median colour at `ppi`, a tenth of
// the sheet in from its top left; `place` is where.
cv::Mat OnSheet(const cv::Mat& crop, double ppi, cv::Rect& place) {
    const cv::Size a4(static_cast<int>(8.27 * ppi), static_cast<int>(11.69 * ppi));
    std::vector<cv::Mat> planes;
    cv::split(crop, planes);
    cv::Scalar paper;
    for (int c = 0; c < 3; ++c) {
        cv::Mat sorted = planes[std::size_t(c)].reshape(1, 1).clone();
        cv::sort(sorted, sorted, cv::SORT_ASCENDING);
        paper[c] = sorted.at<uchar>(0, sorted.cols / 2);
    }
    cv::Mat sheet(cv::Size(std::max(a4.width, crop.cols + a4.width / 5),
                           std::max(a4.height, crop.rows + a4.height / 5)),
                  CV_8UC3, paper);
    place = cv::Rect(sheet.cols / 10, sheet.rows / 10, crop.cols, crop.rows);
    crop.copyTo(sheet(place));
    return sheet;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The usual pipeline: the engine on a black-and-white copy, its own layout.
class PlainEngine {
  public:
    PlainEngine() {
        std::vector<std::string> names{"debug_file"};
        std::vector<std::string> values{"/dev/null"};
        if (m_engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                          false) != 0)
            throw std::runtime_error("the engine does not start with English");
    }
    ~PlainEngine() { m_engine.End(); }
    std::string Text(const cv::Mat& bw, double ppi) {
        m_engine.SetImage(bw.data, bw.cols, bw.rows, 1, int(bw.step));
        m_engine.SetSourceResolution(static_cast<int>(ppi));
        const std::unique_ptr<char[]> text(m_engine.GetUTF8Text());
        m_engine.Clear();
        return text ? std::string(text.get()) : std::string();
    }

  private:
    tesseract::TessBaseAPI m_engine;
};

} // namespace

int main(int argc, char** argv) {
    bool show = false;
    std::string folder = "tests/data/ocr/photo-text";
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--show")
            show = true;
        else
            folder = argv[k];
    }
    Recogniser recogniser("eng");
    PlainEngine plain;
    const PageFilter filters[] = {PageFilter::None, PageFilter::Whiten, PageFilter::Grey,
                                  PageFilter::Bw};
    std::printf("%-22s %6s %8s %8s %8s %8s %8s %8s\n", "crop", "chars", "none", "whiten", "grey",
                "bw", "sauvola", "otsu");
    // Errors and characters, print [0] and handwriting [1], by column.
    double errors[2][6] = {}, chars[2] = {};
    for (const Crop& crop : Crops) {
        const cv::Mat picture = cv::imread(folder + "/" + crop.name + ".jpg", cv::IMREAD_COLOR);
        const std::string known = Read(folder + "/" + crop.name + ".txt");
        if (picture.empty() || known.empty()) {
            std::fprintf(stderr, "cannot read %s in %s\n", crop.name, folder.c_str());
            return 1;
        }
        const double length = double(DecodeUtf8(NormalisedText(known)).size());
        std::vector<std::string> read;
        cv::Rect place;
        const cv::Mat sheet = OnSheet(picture, crop.ppi, place);
        for (PageFilter filter : filters) {
            const cv::Mat filtered = FilterPage(sheet, {filter, false}).picture(place).clone();
            read.push_back(recogniser.Recognise(filtered, crop.ppi).text);
        }
        cv::Mat grey, sauvola, otsu;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        cv::ximgproc::niBlackThreshold(grey, sauvola, 255, cv::THRESH_BINARY, 51, 0.2,
                                       cv::ximgproc::BINARIZATION_SAUVOLA, 128);
        cv::threshold(grey, otsu, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        read.push_back(plain.Text(sauvola, crop.ppi));
        read.push_back(plain.Text(otsu, crop.ppi));
        std::printf("%-22s %6.0f", crop.name, length);
        for (std::size_t k = 0; k < read.size(); ++k) {
            const double rate = CharacterErrorRate(known, read[k]);
            errors[crop.handwriting][k] += rate * length;
            std::printf(" %7.2f%%", 100 * rate);
        }
        chars[crop.handwriting] += length;
        std::printf("\n");
        if (show) {
            const char* columns[] = {"none", "whiten", "grey", "bw", "sauvola", "otsu"};
            std::printf("  known:   \"%s\"\n", NormalisedText(known).c_str());
            for (std::size_t k = 0; k < read.size(); ++k)
                std::printf("  %-8s \"%s\"\n", columns[k], NormalisedText(read[k]).c_str());
        }
        std::fflush(stdout);
    }
    for (int kind = 0; kind < 2; ++kind) {
        std::printf("%-22s %6.0f", kind ? "handwriting" : "print", chars[kind]);
        for (double e : errors[kind])
            std::printf(" %7.2f%%", chars[kind] > 0 ? 100 * e / chars[kind] : 0.0);
        std::printf("\n");
    }
    std::printf(
        "none, whiten, grey, bw: the recogniser on the crop as straightened and after each\n"
        "  filter; sauvola, otsu: the engine alone, its own layout, on such a copy\n");
    return 0;
}
