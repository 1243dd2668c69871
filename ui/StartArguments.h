#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// What the window program is asked for on its command line: the photos to
// open, or a question about the program itself.
struct StartArguments {
    enum class Ask { Window, Help, Version };
    Ask ask = Ask::Window;
    // Absolute names, in the file system's bytes, in the order given.
    std::vector<std::string> photos;
};

// An option that the window program does not know; the message says which.
class StartUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the words after the program's name. Before "--", -h or --help asks
// for the help and --version for the version, whichever comes first; any
// other word of more than one character that begins with '-' is an option
// the program does not know, a StartUsageError when `strict`, skipped
// otherwise (before Qt has taken its own options out). Every other word is a
// photo, made absolute against the current folder without following links.
StartArguments ReadStartArguments(const std::vector<std::string>& words, bool strict);

// What --help and --version print, each ending in a newline.
std::string StartHelp();
std::string StartVersion();
