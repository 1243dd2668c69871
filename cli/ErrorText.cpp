/*
 * Turns the program's error values into the command line's English sentences. A FileError gets its
 * reason from Cause and its verb from Reading, which picks between "cannot read" and "cannot
 * save". A PageFailure starts with its page, counted from one, and its source, and reuses the
 * FileError and Outcome texts. Any other exception is checked against SaveError and
 * PageFailedError before its own message is used.
 */
#include "cli/ErrorText.h"

#include "core/Errors.h"
#include "pdf/PdfDocument.h"

#include <cstring>
#include <iterator>

namespace {

std::string Cause(const FileError& error) {
    using What = FileError::What;
    switch (error.what) {
    case What::System:
        return std::strerror(error.error);
    case What::NoSuchFile:
        return "there is no such file";
    case What::NoPermission:
        return "permission denied";
    case What::Folder:
        return "it is a folder";
    case What::NotRegular:
        return "it is not a regular file";
    case What::TooLarge:
        return std::to_string(error.size.width) + " x " + std::to_string(error.size.height) +
               " pixels, more than the limit of " + std::to_string(error.limit) +
               " (ZARQUENT_MAX_PIXELS)";
    case What::NotAPicture:
        return "it is no picture that can be read";
    case What::ReadOnly:
        return "the file is read-only";
    case What::NoExtension:
        return "the name has no extension to tell the picture's format";
    case What::UnknownFormat:
        return "no picture format has the extension '" + error.detail + "'";
    case What::FloatSamples:
        return "the picture's samples are floating point, which '" + error.detail +
               "' cannot hold; save it as .tif";
    case What::ExrDisabled:
        return "the image library's EXR codec is off for safety; save it as .tif";
    case What::NotEncoded:
        return "the picture cannot be encoded";
    case What::NoPages:
        return "the document has no pages";
    case What::Library:
        return error.detail;
    }
    // Reached only by a What that the switch does not list; it falls back on the system's text for
    // the stored error number.
    return std::strerror(error.error);
}

// Only these five kinds come from opening or decoding a file. Every other kind, System and
// NotRegular included, is worded as a failed save.
bool Reading(FileError::What what) {
    using What = FileError::What;
    return what == What::NoSuchFile || what == What::NoPermission || what == What::Folder ||
           what == What::TooLarge || what == What::NotAPicture;
}

} // namespace

const std::string& OutcomeText(Outcome outcome) {
    // Each text sits at its Outcome's numeric value, with Done first and empty, so the entries
    // must follow the enumeration's order.
    static const std::string texts[] = {
        "",
        "there is no picture to correct; load one first",
        "there is no picture to save; load one first",
        "the file cannot be read as a picture",
        "the source picture cannot be read; nothing was corrected",
        "the bottom-right corner must be greater than 0; nothing was corrected",
        "the four corners make no convex quadrilateral (crossing sides, a concave corner, "
        "almost no area or coordinates that are no numbers); nothing was corrected",
        "two corners coincide or three lie on one line; nothing was corrected",
        "a side of the picture or of the result is longer than 32766 pixels; nothing was "
        "corrected",
        "the result would be too large (at most 65535 pixels a side, 250 million in all); "
        "nothing was corrected",
        "the work file could not be written or read back; the picture is unchanged",
        "no border found",
        "no outline of a sheet found",
    };
    // Adding or removing an outcome without its text, or a text without its outcome, changes one
    // side of this count and stops the build; the order of the entries is kept by hand.
    static_assert(std::size(texts) == static_cast<std::size_t>(Outcome::NoSheet) + 1);
    return texts[static_cast<std::size_t>(outcome)];
}

std::string ErrorText(const FileError& error) {
    return std::string(Reading(error.what) ? "cannot read '" : "cannot save '") + error.path +
           "': " + Cause(error);
}

std::string ErrorText(const PageFailure& failure) {
    using What = PageFailure::What;
    // Pages are held from 0 and shown from 1, so failure.page 1 reads "page 2".
    const std::string page = "page " + std::to_string(failure.page + 1);
    const std::string named = page + " ('" + failure.source + "'): ";
    switch (failure.what) {
    case What::NoCorners:
        return named + "the page has no corners yet";
    case What::Unreadable:
        // No source name here, as the file's own text already names the path.
        return page + ": " + ErrorText(failure.file);
    case What::Declined:
        return named + OutcomeText(failure.outcome);
    case What::Reading:
        return named + "the text engine failed: " + failure.detail;
    case What::TooLong:
        return named + PageTooLongError(failure.pixels, failure.dpi).what();
    }
    return named + "the page cannot be made";
}

std::string ErrorText(const std::exception& error) {
    // SaveError and PageFailedError carry structured errors that get the wording above; every
    // other exception keeps its own what() text.
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return ErrorText(save->Error());
    if (const auto* page = dynamic_cast<const PageFailedError*>(&error))
        return ErrorText(page->Failure());
    return error.what();
}
