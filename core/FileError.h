#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <opencv2/core/types.hpp>

// What went wrong with a file, as a value: what failed, the file's path and
// the system's error number. Each front end puts it into its own words once;
// nothing parses a message to learn it back.
struct FileError {
    enum class What {
        System,        // the system refused: `error` says why (ENOSPC, EACCES, EIO, ...)
        NoSuchFile,    // the file, or a folder on its way, is not there
        NoPermission,  // the file may not be read
        Folder,        // a folder where a file is wanted
        NotRegular,    // a FIFO, a device or a socket, which a read could block on for ever
        TooLarge,      // its header claims more pixels than the limit (`size`, `limit`)
        NotAPicture,   // it was read but decodes as no picture, or is damaged
        ReadOnly,      // an existing file that is marked read-only is not replaced
        NoExtension,   // the name has no extension to tell the picture's format
        UnknownFormat, // no picture format has the extension (`detail`: ".xyz")
        FloatSamples,  // floating-point samples in a format without them (`detail`: ".png")
        ExrDisabled,   // the image library's EXR codec is off for safety
        NotEncoded,    // the encoder declined the picture
        NoPages,       // a document without pages
        Library,       // a library's failure in its own words (`detail`)
    };
    FileError() = default;
    FileError(What what, std::string path, int error = 0, std::string detail = {})
        : what(what), path(std::move(path)), error(error), detail(std::move(detail)) {}

    What what = What::System;
    std::string path;        // as the file system has it
    int error = 0;           // errno where the system gave one, else 0
    std::string detail;      // see What
    cv::Size size;           // TooLarge: what the header claims
    std::uint64_t limit = 0; // TooLarge: the limit

    friend bool operator==(const FileError&, const FileError&) = default;
};

// Whether a file may be loaded as a picture, decided before anything of it is
// decoded: NoSuchFile (also for an empty path), System with the error of a
// file that cannot be looked up, Folder, NotRegular, NoPermission and
// TooLarge. Empty when decoding may go ahead; the picture may still turn out
// to be none (NotAPicture).
std::optional<FileError> RefuseToLoad(const std::string& path);

// Why a save failed, in the words the core's errors carry: Chinese, as the
// window's; the system's own words (strerror) for System.
std::string SaveCause(const FileError& error);
