#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The recogniser's languages are written as the OCR engine writes them: the
// names of its trained models joined with '+', the first the main one
// ("chi_sim+eng"). Each model is a file LANG.traineddata in the tessdata
// folder.
inline constexpr const char* DefaultOcrLanguages = "chi_sim+eng";

// Languages that name no models: empty, an empty name between '+', or a name
// with characters other than letters, digits and '_'. The message is for the
// user.
class OcrLanguagesError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Models that are not installed. The message names each missing language and
// the Debian package that holds it, e.g. "OCR language chi_sim is not
// installed (no chi_sim.traineddata in /usr/share/tesseract-ocr/5/tessdata);
// install the package tesseract-ocr-chi-sim".
class MissingOcrLanguageError : public std::runtime_error {
  public:
    MissingOcrLanguageError(const std::string& message, std::vector<std::string> missing)
        : std::runtime_error(message), m_missing(std::move(missing)) {}
    const std::vector<std::string>& Missing() const { return m_missing; }

  private:
    std::vector<std::string> m_missing;
};

// The names in "chi_sim+eng", in their order, each once. Throws
// OcrLanguagesError for text that names no models.
std::vector<std::string> ParseOcrLanguages(std::string_view languages);

// The folder of trained models: TESSDATA_PREFIX when it is set and not empty
// (the engine takes it as the tessdata folder itself), else Debian's
// /usr/share/tesseract-ocr/5/tessdata.
std::filesystem::path TessdataFolder();

// The Debian package that installs a language's model: "tesseract-ocr-" and
// the name lowercased with '_' as '-' (chi_sim: tesseract-ocr-chi-sim).
std::string OcrLanguagePackage(std::string_view language);

// The languages of `languages` whose model is not a readable file in
// `folder`, in their order. Throws OcrLanguagesError like ParseOcrLanguages.
std::vector<std::string>
MissingOcrLanguages(std::string_view languages,
                    const std::filesystem::path& folder = TessdataFolder());

// Checks, before any work, that every model is installed; throws
// MissingOcrLanguageError naming the missing languages and their packages, or
// OcrLanguagesError for text that names no models and for a missing name
// with capitals (the models' files are named in lower case; the message
// says so).
void RequireOcrLanguages(std::string_view languages,
                         const std::filesystem::path& folder = TessdataFolder());
