/*
 * Parses '+'-joined model names, finds the tessdata folder, and checks that each model's file is
 * there. It throws errors whose messages are for the user. RequireOcrLanguages calls
 * MissingOcrLanguages, which calls ParseOcrLanguages, so a malformed list throws OcrLanguagesError
 * before any file is looked at.
 */
#include "ocr/OcrLanguages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

bool IsModelNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

std::vector<std::string> ParseOcrLanguages(std::string_view languages) {
    if (languages.empty())
        throw OcrLanguagesError("no OCR language given");
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        // find gives npos after the last '+', and min turns that into the end. With "chi_sim+eng",
        // plus is 7, giving chi_sim; then start 8 and plus 11 give eng.
        const std::size_t plus = std::min(languages.find('+', start), languages.size());
        const std::string_view name = languages.substr(start, plus - start);
        // A leading or trailing '+', or "a++b", yields an empty name and throws.
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsModelNameChar))
            throw OcrLanguagesError("'" + std::string(languages) +
                                    "' are no OCR languages (names such as chi_sim or eng, "
                                    "joined with '+')");
        // A repeated name keeps its first place: "eng+chi_sim+eng" gives eng, chi_sim.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
        if (plus == languages.size())
            break;
        start = plus + 1;
    }
    return names;
}

std::filesystem::path TessdataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // An empty variable counts as unset.
    if (prefix != nullptr && *prefix != '\0')
        return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::string OcrLanguagePackage(std::string_view language) {
    std::string package = "tesseract-ocr-";
    for (const char c : language)
        package += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return package;
}

std::vector<std::string> MissingOcrLanguages(std::string_view languages,
                                             const std::filesystem::path& folder) {
    std::vector<std::string> missing;
    for (const std::string& name : ParseOcrLanguages(languages)) {
        const std::filesystem::path model = folder / (name + ".traineddata");
        // The error_code overload reports failure as false instead of throwing.
        std::error_code error;
        // A folder or a file that cannot be opened is as good as none.
        if (!std::filesystem::is_regular_file(model, error) || !std::ifstream(model).is_open())
            missing.push_back(name);
    }
    return missing;
}

void RequireOcrLanguages(std::string_view languages, const std::filesystem::path& folder) {
    std::vector<std::string> missing = MissingOcrLanguages(languages, folder);
    if (missing.empty())
        return;
    // The models' files are named in lower case; "ENG" is a misspelt eng
    // rather than a model to install.
    for (const std::string& name : missing) {
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The first missing name with capitals throws at once, before any missing models are
        // reported.
        if (lower != name)
            throw OcrLanguagesError("OCR language names are written in lower case, as their "
                                    "models are named: " +
                                    lower + ", not " + name);
    }
    std::string message;
    for (const std::string& name : missing) {
        if (!message.empty())
            message += "; ";
        message += "OCR language " + name + " is not installed (no " + name + ".traineddata in " +
                   folder.string() + "); install the package " + OcrLanguagePackage(name);
    }
    // Each missing language's advice is joined by "; ", and the names travel with the error for
    // callers.
    throw MissingOcrLanguageError(message, std::move(missing));
}
