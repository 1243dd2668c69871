/*
 * Wraps the border detection as the Corrector's outline finder and runs the correction with it,
 * passing Outcome::NoBorder for the case with no border.
 */
#include "detect/AutoCorrect.h"

#include "detect/DetectBorder.h"

#include <optional>

Corrector::OutlineFinder BorderFinder() {
    return
        [](const cv::Mat& source, const std::filesystem::path& workFolder) -> std::optional<QuadF> {
            const std::optional<Quad> border = DetectBorder(source, "", workFolder);
            if (!border)
                return std::nullopt;
            return ToQuadF(*border);
        };
}

Outcome AutoCorrect(Corrector& corrector, SizeMode mode) {
    return corrector.CorrectOutline(BorderFinder(), Outcome::NoBorder, mode);
}
