/*
 * Parses the command-line words into a StartArguments and supplies the help and version texts.
 * Options are recognized until "--"; a help or version request returns at once, discarding any
 * photos already read.
 */
#include "ui/StartArguments.h"

#include <filesystem>
#include <system_error>

StartArguments ReadStartArguments(const std::vector<std::string>& words, bool strict) {
    StartArguments arguments;
    bool optionsEnded = false;
    for (const std::string& word : words) {
        // A lone "-" fails the size check and is read as a photo name.
        if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            if (word == "--") {
                optionsEnded = true;
            } else if (word == "-h" || word == "--help") {
                arguments.ask = StartArguments::Ask::Help;
                return arguments;
            } else if (word == "--version") {
                arguments.ask = StartArguments::Ask::Version;
                return arguments;
            } else if (strict) {
                throw StartUsageError("unknown option '" + word + "'");
            }
            // Both "--" and an unknown option that is skipped when not strict end here, without
            // becoming photos.
            continue;
        }
        // A name the current folder cannot complete stays as given: the load
        // names it in its refusal.
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing.
        const std::filesystem::path absolute = std::filesystem::absolute(word, ec);
        arguments.photos.push_back(ec ? word : absolute.string());
    }
    return arguments;
}

std::string StartHelp() {
    return R"(Usage: zarquent [PHOTO...]
Straightens photographs of flat rectangular subjects taken at an angle, in a
window.

  PHOTO...        one photo is loaded for work; several become the pages of a
                  document, the first shown for work
  -h, --help      show this help and exit
      --version   show the version and exit

Qt's own options (-platform, -style, -reverse, ...) are taken too; "--" ends
the options. The settings live in ~/.config/zarquent/zarquent.conf.
Exit status: 0 the window was closed, 1 it could not start, 2 usage error or
no display.
)";
}

std::string StartVersion() {
    return std::string("zarquent ") + ZARQUENT_VERSION + "\n";
}
