#include "cli/ErrorText.h"

#include "core/Errors.h"

#include <cstring>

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
    return std::strerror(error.error);
}

bool Reading(FileError::What what) {
    using What = FileError::What;
    return what == What::NoSuchFile || what == What::NoPermission || what == What::Folder ||
           what == What::TooLarge || what == What::NotAPicture;
}

} // namespace

std::string ErrorText(const FileError& error) {
    return std::string(Reading(error.what) ? "cannot read '" : "cannot save '") + error.path +
           "': " + Cause(error);
}

std::string ErrorText(const std::exception& error) {
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return ErrorText(save->Error());
    return error.what();
}
