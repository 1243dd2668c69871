#include "ocr/OrientationFinder.h"

#include "ocr/MarginJunk.h"
#include "ocr/Recogniser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

namespace {

constexpr double MostPpi = 300;

} // namespace

OrientationFinder::OrientationFinder(const std::filesystem::path& tessdata) {
    RequireOcrLanguages(OrientationModel, tessdata);
    m_engine = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's progress notes would go to standard error, among ours.
    std::vector<std::string> names{"debug_file"};
    std::vector<std::string> values{"/dev/null"};
    if (m_engine->Init(tessdata.c_str(), OrientationModel, tesseract::OEM_TESSERACT_ONLY, nullptr,
                       0, &names, &values, false) != 0)
        throw OcrError("the OCR engine could not start with the orientation model from " +
                       tessdata.string());
    m_engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
}

OrientationFinder::~OrientationFinder() {
    if (m_engine)
        m_engine->End();
}

TextOrientation OrientationFinder::Find(const cv::Mat& page, double ppi) {
    if (!(ppi > 0) || !std::isfinite(ppi))
        throw std::invalid_argument("the pixels per inch of a page must be positive");
    cv::Mat picture = RecognitionPicture(page, ppi);
    // The model knows print at the resolutions of scans; a finer page only
    // takes longer (and at half of that, the search is less sure).
    if (ppi > MostPpi && !picture.empty()) {
        cv::resize(picture, picture, {}, MostPpi / ppi, MostPpi / ppi, cv::INTER_AREA);
        cv::threshold(picture, picture, 127, 255, cv::THRESH_BINARY);
        ppi = MostPpi;
    }
    TextOrientation found;
    if (picture.empty() || cv::countNonZero(picture) == int(picture.total()))
        return found;
    m_engine->SetImage(picture.data, picture.cols, picture.rows, 1, int(picture.step));
    m_engine->SetSourceResolution(int(std::clamp(std::lround(ppi), 70L, 2400L)));
    int degrees = 0;
    float margin = 0, scriptConfidence = 0;
    const char* script = nullptr;
    // False where the page has too few characters to tell.
    const bool told =
        m_engine->DetectOrientationScript(&degrees, &margin, &script, &scriptConfidence);
    m_engine->Clear();
    if (!told || !std::isfinite(margin))
        return found;
    found.confidence = margin;
    // The engine gives how far the page is turned clockwise from upright;
    // what is left of a whole turn brings it back.
    if (margin >= SureOrientation)
        found.quarterTurns = (4 - ((degrees / 90) % 4 + 4) % 4) % 4;
    return found;
}

cv::Mat TurnedClockwise(const cv::Mat& picture, int quarterTurns) {
    cv::Mat turned;
    switch ((quarterTurns % 4 + 4) % 4) {
    case 1:
        cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
        return turned;
    case 2:
        cv::rotate(picture, turned, cv::ROTATE_180);
        return turned;
    case 3:
        cv::rotate(picture, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        return turned;
    default:
        return picture;
    }
}
