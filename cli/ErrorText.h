#pragma once

#include "core/FileError.h"
#include "core/Outcome.h"
#include "document/PageFailure.h"

#include <exception>
#include <string>

// The command line's words for what went wrong, in English throughout, with
// the system's own words (strerror) for the system's causes.

// What a command of the Corrector that did not end in Done tells the user:
// "no border found", "two corners coincide or three lie on one line; nothing
// was corrected", ... Empty for Done.
const std::string& OutcomeText(Outcome outcome);

// "cannot save 'out.png': No space left on device", "cannot read 'a.jpg':
// it is a folder", ...
std::string ErrorText(const FileError& error);

// "page 2 ('b.jpg'): the page has no corners yet", "page 3: cannot read
// 'c.jpg': there is no such file", ...
std::string ErrorText(const PageFailure& failure);

// An error that ends a picture or a command: a SaveError or a
// PageFailedError in the words above, any other as its own message says it.
std::string ErrorText(const std::exception& error);
