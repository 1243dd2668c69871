/*
 * Checks every model asked for first, then starts each engine asked for; the default constructor
 * leaves both engines null.
 */
#include "document/PageEngines.h"

#include "ocr/OcrLanguages.h"
#include "ocr/OrientationFinder.h"
#include "ocr/Recogniser.h"

PageEngines::PageEngines() = default;

PageEngines::PageEngines(const std::optional<std::string>& ocrLanguages, bool upright) {
    // Both models are checked before the slower start of either engine.
    if (ocrLanguages)
        RequireOcrLanguages(*ocrLanguages);
    if (upright)
        RequireOcrLanguages(OrientationModel);
    if (ocrLanguages)
        m_reader = std::make_unique<Recogniser>(*ocrLanguages);
    if (upright)
        m_orientation = std::make_unique<OrientationFinder>();
}

PageEngines::~PageEngines() = default;
// The moves are defaulted here, where both engine types are complete, as unique_ptr needs.
PageEngines::PageEngines(PageEngines&&) noexcept = default;
PageEngines& PageEngines::operator=(PageEngines&&) noexcept = default;
