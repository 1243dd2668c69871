#pragma once

#include <memory>
#include <optional>
#include <string>

class OrientationFinder;
class Recogniser;

// The engines that finish pages on one thread: a Recogniser for the text
// layer when OCR languages are asked for, an OrientationFinder when pages are
// turned upright by their text. Neither engine is shared between threads, so
// each thread that finishes pages makes its own.
class PageEngines {
  public:
    // No engines: pages get no text layer and are not turned.
    PageEngines();
    // Starts the engines asked for: a Recogniser of `ocrLanguages`
    // ("chi_sim+eng") when given, an OrientationFinder when `upright`. Every
    // model is checked before an engine starts: a missing one throws
    // MissingOcrLanguageError naming it (the orientation model as
    // OrientationModel), text that names no models OcrLanguagesError; an
    // engine that does not start throws OcrError.
    PageEngines(const std::optional<std::string>& ocrLanguages, bool upright);
    ~PageEngines();
    PageEngines(PageEngines&&) noexcept;
    PageEngines& operator=(PageEngines&&) noexcept;

    // The engines, as PageOutput takes them; null when not asked for.
    Recogniser* Reader() const { return m_reader.get(); }
    OrientationFinder* Orientation() const { return m_orientation.get(); }

  private:
    std::unique_ptr<Recogniser> m_reader;
    std::unique_ptr<OrientationFinder> m_orientation;
};
