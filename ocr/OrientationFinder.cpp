#include "ocr/OrientationFinder.h"

#include "ocr/LineLayout.h"
#include "ocr/MarginJunk.h"
#include "ocr/OcrEngine.h"
#include "ocr/Recogniser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double MostPpi = 300;
// The share of the page's height, in per cent, read to tell which way a
// sideways page lies.
constexpr int ReadingBand = 30;
// And at most this many inches of it: some six lines of print.
constexpr double ReadingBandInches = 1.2;

} // namespace

OrientationFinder::OrientationFinder(const std::filesystem::path& tessdata) : m_tessdata(tessdata) {
    RequireOcrLanguages(OrientationModel, tessdata);
    m_engine = TheOcrEngines().start(tessdata, OrientationModel, true);
    if (!m_engine)
        throw OcrError("the OCR engine could not start with the orientation model from " +
                       tessdata.string());
    m_engine->SetLayout(OcrEngine::Layout::OrientationOnly);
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
    const int degrees = told ? told->degrees : 0;
    const float margin = told ? told->margin : 0;
    if (told && std::isfinite(margin)) {
        found.confidence = margin;
        // The engine gives how far the page is turned clockwise from
        // upright; what is left of a whole turn brings it back.
        if (margin >= SureOrientation) {
            found.quarterTurns = (4 - ((degrees / 90) % 4 + 4) % 4) % 4;
            return found;
        }
    }
    if (const std::optional<int> turns = SidewaysTurns(picture, ppi)) {
        found.quarterTurns = *turns;
        found.byLayout = true;
    }
    return found;
}

std::optional<int> OrientationFinder::SidewaysTurns(const cv::Mat& picture, double ppi) {
    // Two witnesses of the way, the cheaper first: the ascenders of long
    // lines turned one way (handwriting and mixed-case print show them
    // clearly), then the English model's confidence reading them each way
    // (print; of handwriting it is as unsure either way). The short lines
    // of capitals and digits that only their characters show to be sideways
    // (a receipt's) have no ascenders to tell by, and the ends of their
    // lines and their headings give a balance of either sign: the model
    // alone tells their way.
    const bool lines = SidewaysLines(picture, ppi);
    if (!lines && !SidewaysCharacters(picture, ppi))
        return std::nullopt;
    const cv::Mat right = TurnedClockwise(picture, 1);
    if (lines) {
        const std::optional<double> balance = AscenderBalance(right, ppi);
        if (balance && std::abs(*balance) >= SureBalance)
            return *balance > 0 ? 1 : 3;
    }
    const std::optional<double> rightSure = ReadingConfidence(right, ppi);
    const std::optional<double> leftSure = ReadingConfidence(TurnedClockwise(picture, 3), ppi);
    if (rightSure && leftSure && std::abs(*rightSure - *leftSure) >= SureReading)
        return *rightSure > *leftSure ? 1 : 3;
    return std::nullopt;
}

std::optional<double> OrientationFinder::ReadingConfidence(const cv::Mat& page, double ppi) {
    if (!m_readerTried) {
        m_readerTried = true;
        if (MissingOcrLanguages("eng", m_tessdata).empty()) {
            m_reader = TheOcrEngines().start(m_tessdata, "eng", false);
        }
    }
    if (!m_reader)
        return std::nullopt;
    // A band of a few lines across the middle is enough to tell, and
    // reading it both ways takes a fraction of reading the page.
    const int height =
        std::clamp(page.rows * ReadingBand / 100, 1, static_cast<int>(ReadingBandInches * ppi));
    const cv::Mat band = page.rowRange((page.rows - height) / 2, (page.rows + height) / 2).clone();
    m_reader->SetLayout(OcrEngine::Layout::Auto);
    m_reader->SetPicture(band, int(std::clamp(std::lround(ppi), 70L, 2400L)));
    if (!m_reader->Recognise()) {
        m_reader->Clear();
        return std::nullopt;
    }
    const int confidence = m_reader->MeanConfidence();
    const std::string text = m_reader->Text();
    m_reader->Clear();
    if (text.find_first_not_of(" \n") == std::string::npos)
        return std::nullopt;
    return confidence;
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
