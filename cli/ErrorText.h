#pragma once

#include "core/FileError.h"

#include <exception>
#include <string>

// The command line's words for what went wrong, in English throughout, with
// the system's own words (strerror) for the system's causes.

// "cannot save 'out.png': No space left on device", "cannot read 'a.jpg':
// it is a folder", ...
std::string ErrorText(const FileError& error);

// An error that ends a picture or a command: a SaveError in the words above,
// any other as its own message says it.
std::string ErrorText(const std::exception& error);
