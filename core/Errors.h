#pragma once

#include "core/FileError.h"

#include <stdexcept>
#include <string>
#include <utility>

// Errors that end a command. Their texts are what the user reads in the error
// box, so they are fixed wording, not diagnostics.

// A zoom text that is not a decimal number.
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(const std::string& text)
        : std::runtime_error("'" + text + "' is not a valid floating point value"), m_text(text) {}
    // The text that is no number.
    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
};

// A zoom of zero where the command divides by it.
class ZeroDivideError : public std::runtime_error {
  public:
    ZeroDivideError() : std::runtime_error("Floating point division by zero") {}
};

// A floating value that cannot become a pixel coordinate (NaN, infinite, or
// beyond the 32-bit range).
class InvalidOpError : public std::runtime_error {
  public:
    InvalidOpError() : std::runtime_error("Invalid floating point operation") {}
};

// A save that did not reach the disk: what failed, as a value, and a message
// that names the file and the cause (SaveCause).
class SaveError : public std::runtime_error {
  public:
    explicit SaveError(FileError error)
        : std::runtime_error("无法保存文件“" + error.path + "”：" + SaveCause(error)),
          m_error(std::move(error)) {}
    const FileError& Error() const { return m_error; }

  private:
    FileError m_error;
};

// A picture that a search cannot take: no file, not a picture, or samples of
// a kind the search does not read.
class UndecodableSourceError : public std::runtime_error {
  public:
    explicit UndecodableSourceError(const std::string& path)
        : std::runtime_error("cannot decode the picture '" + path + "'"), m_path(path) {}
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
