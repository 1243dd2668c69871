#pragma once

#include <stdexcept>
#include <string>

// Errors that end a command. Their texts are what the user reads in the error
// box, so they are fixed wording, not diagnostics.

// A zoom text that is not a decimal number.
class ConvertError : public std::runtime_error {
  public:
    explicit ConvertError(const std::string& text)
        : std::runtime_error("'" + text + "' is not a valid floating point value") {}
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

// A save that did not reach the disk; the message names the file.
class SaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A picture that a search cannot take: no file, not a picture, or samples of
// a kind the search does not read.
class UndecodableSourceError : public std::runtime_error {
  public:
    explicit UndecodableSourceError(const std::string& path)
        : std::runtime_error("cannot decode the picture '" + path + "'") {}
};
