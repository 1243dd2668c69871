#pragma once

// The codec libraries under the image library print their warnings ("libpng
// warning: ...", "Corrupt JPEG data: ...") straight to standard error, and
// give the image library no way to catch them. While any of these objects
// lives, in any thread, standard error goes nowhere. Messages of our own go to
// OwnStandardError, which stays where standard error first pointed.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// A descriptor for where standard error pointed when first asked; ask before
// anything is quieted.
int OwnStandardError();
