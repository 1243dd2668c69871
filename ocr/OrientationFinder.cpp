#include "ocr/OrientationFinder.h"

#include "ocr/MarginJunk.h"
#include "ocr/OcrEngine.h"
#include "ocr/Recogniser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double MostPpi = 300;

} // namespace

OrientationFinder::OrientationFinder(const std::filesystem::path& tessdata) {
    RequireOcrLanguages(OrientationModel, tessdata);
    m_engine = TheOcrEngines().start(tessdata, OrientationModel, true);
    if (!m_engine)
        throw OcrError("the OCR engine could not start with the orientation model from " +
                       tessdata.string());
}

OrientationFinder::~OrientationFinder() = default;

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
    m_engine->SetPicture(picture, int(std::clamp(std::lround(ppi), 70L, 2400L)));
    // Empty where the page has too few characters to tell.
    const std::optional<OcrEngine::Orientation> told = m_engine->FindOrientation();
    m_engine->Clear();
    if (!told || !std::isfinite(told->margin))
        return found;
    const int degrees = told->degrees;
    const float margin = told->margin;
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
