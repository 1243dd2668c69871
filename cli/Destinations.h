#pragma once

#include <optional>
#include <string>
#include <vector>

// What a run reads and what it writes, checked together before any work.
struct RunFiles {
    std::vector<std::string> inputs;
    // Every file the run writes but the report, each with what it is for
    // the messages ("the output", "the PDF") and the input it comes from,
    // when one.
    struct Written {
        std::string path;
        std::string role;
        std::string from;
    };
    std::vector<Written> outputs;
    std::optional<std::string> report; // written too, but may be a FIFO or a device
};

// Why the run cannot write its files as asked, found before any work: a name
// that is empty or names a folder, a name or a path longer than the file
// system allows (NAME_MAX, PATH_MAX), an output that exists and is no regular
// file, a report that is a folder or that would replace a picture or a PDF,
// and a written file that is one of the inputs or another written file (the
// same path, also through symbolic links, "..", or a hard link). Empty when
// the run may start. Looks at the files, never opens one.
std::optional<std::string> DestinationProblem(const RunFiles& files);
