/*
 * Runs the PDF command-line tools as child processes and turns their text into values for the
 * tests. RunTool is the one route to a program: it spawns it with standard output and standard
 * error on one pipe, reads that pipe to its end, then waits for the exit status. PageSizes,
 * ListImages and StreamData each build an argument list, call RunTool and parse the text it
 * returns. A tool that cannot run yields no sizes, no images or an empty string rather than an
 * error.
 */
#include "tests/pdf/PdfTools.h"

#include <cerrno>
#include <regex>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ToolRun RunTool(const std::vector<std::string>& argv) {
    ToolRun run;
    int pipeFds[2];
    // With no program name there is nothing to spawn, and without a pipe there is nowhere to
    // collect output; either way the status stays -1.
    if (argv.empty() || pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // The child keeps only the duplicates on its output and error, so its copies of both pipe ends
    // are closed once they are in place.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or read would never see end of file while this process
    // still holds a writer.
    close(pipeFds[1]);
    char buffer[4096];
    // The pipe is drained before waitpid so a child with more output than the pipe buffers cannot
    // block forever on a full pipe; interrupted reads are retried and any other error ends the
    // loop.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            run.output.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    // A failed spawn is known only now; its pipe gave no output, so the message replaces it and
    // status stays -1.
    if (spawned != 0) {
        run.output = "cannot run " + argv[0];
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

std::vector<PageSize> PageSizes(const std::string& pdf, int pages) {
    const ToolRun run = RunTool({"pdfinfo", "-f", "1", "-l", std::to_string(pages), pdf});
    // "Page    1 size: 595.276 x 841.89 pts (A4)"
    const std::regex line(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+) pts)");
    std::vector<PageSize> sizes;
    // Each match gives one page's width and height in points; pages missing from the output, or a
    // tool that failed, simply give fewer entries.
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return sizes;
}

std::vector<ListedImage> ListImages(const std::string& pdf) {
    const ToolRun run = RunTool({"pdfimages", "-list", pdf});
    // A heading, a rule of dashes, then one row for each image:
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    std::istringstream lines(run.output);
    std::vector<ListedImage> images;
    bool table = false;
    for (std::string line; std::getline(lines, line);) {
        if (!table) {
            // Everything up to and including the rule of dashes is heading, so rows are parsed
            // only after it.
            table = line.rfind("-----", 0) == 0;
            continue;
        }
        std::istringstream row(line);
        ListedImage image;
        int number = 0;
        std::string interpolate;
        // The image number and the interpolation column are read only to step past them; only the
        // object number of the object ID pair is kept, and a row that fails to parse is skipped.
        if (row >> image.page >> number >> image.type >> image.width >> image.height >>
            image.colour >> image.components >> image.bits >> image.encoding >> interpolate >>
            image.object)
            images.push_back(image);
    }
    return images;
}

std::string StreamData(const std::string& pdf, int object, bool raw) {
    const ToolRun run = RunTool({"qpdf", "--show-object=" + std::to_string(object),
                                 raw ? "--raw-stream-data" : "--filtered-stream-data", pdf});
    // A failed run gives an empty string, the same as an empty stream.
    return run.status == 0 ? run.output : std::string();
}
