#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of zarquent-cli.
enum ExitCode : int {
    ExitSuccess = 0,
    ExitFailed = 1,   // the input could not be read, a correction was declined, a save failed
    ExitUsage = 2,    // the arguments do not make a command
    ExitNoBorder = 3, // the border search found no border (detect, auto)
    ExitNoSheet = 3   // the sheet finder found no outline (detect --method sheet)
};

// Runs one zarquent-cli command. `args` are the arguments after the program's
// name. Results go to `out`, messages to `err`; when `err` is a terminal, a
// batch's progress updates one line in place. Each run has a Corrector of its
// own whose view draws nothing and prints what it is told to `err`.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);
