#pragma once

#include "cli/CommandLine.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// One run of the command line in this process, with what it printed.
struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunCommandLine(args, out, err);
    return {code, out.str(), err.str()};
}

// A file's bytes; empty when it cannot be read.
inline std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}
