#include "cli/Destinations.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

namespace {

// Where a write to `path` lands: through its symbolic links, also one that
// points to no file yet, as the saves follow them.
fs::path Landing(const std::string& path) {
    fs::path landing = path;
    struct stat link {};
    for (int hops = 0; hops < 40 && lstat(landing.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
         ++hops) {
        std::error_code ec;
        const fs::path next = fs::read_symlink(landing, ec);
        if (ec)
            break;
        landing = next.is_absolute() ? next : landing.parent_path() / next;
    }
    return landing;
}

// The same text for two names of one file: its device and inode when it
// exists (hard links and all), else its absolute name with links and ".."
// resolved as far as the folders exist.
std::string Identity(const std::string& path) {
    const fs::path landing = Landing(path);
    struct stat file {};
    if (stat(landing.c_str(), &file) == 0)
        return "file " + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
    std::error_code ec;
    const fs::path absolute = fs::absolute(landing, ec);
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    return "name " + (ec ? absolute.lexically_normal() : canonical).string();
}

// The longest name the file system takes in the nearest folder of `path`
// that exists.
long NameMax(const fs::path& path) {
    fs::path folder = path.parent_path();
    std::error_code ec;
    while (!folder.empty() && !fs::is_directory(folder, ec))
        folder = folder.parent_path();
    const long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// "the output 'out/a.png' of 'a.png'", for messages; a path beyond the file
// system's limit is cut short.
std::string Describe(const RunFiles::Written& file) {
    const std::string path =
        file.path.size() >= PATH_MAX ? file.path.substr(0, 60) + "..." : file.path;
    return file.role + " " + Quoted(path) + (file.from.empty() ? "" : " of " + Quoted(file.from));
}

// A name that no file can be written under, or that names what no file can
// replace; `plainFile` when only a regular file may be there.
std::optional<std::string> NameProblem(const RunFiles::Written& file, bool plainFile) {
    const std::string& path = file.path;
    const std::string role = Describe(file);
    if (path.empty())
        return file.role + " has an empty name";
    if (path.size() >= PATH_MAX)
        return role + " has a path of " + std::to_string(path.size()) +
               " bytes, more than the file system allows (PATH_MAX, " +
               std::to_string(PATH_MAX - 1) + ")";
    const long nameMax = NameMax(path);
    for (const fs::path& part : fs::path(path)) {
        if (part.native().size() > std::size_t(nameMax))
            return role + " has a name of " + std::to_string(part.native().size()) +
                   " bytes, more than the file system allows (NAME_MAX, " +
                   std::to_string(nameMax) + ")";
    }
    const std::string name = fs::path(path).filename().string();
    struct stat there {};
    const bool exists = stat(Landing(path).c_str(), &there) == 0;
    if (name.empty() || name == "." || name == ".." || (exists && S_ISDIR(there.st_mode)))
        return role + " is a folder";
    if (plainFile && exists && !S_ISREG(there.st_mode))
        return role + " is not a regular file (a FIFO or a device)";
    return std::nullopt;
}

// An existing report that is a picture or a PDF: most likely an input whose
// report name was forgotten.
bool HoldsPictureOrPdf(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size == 0)
        return false;
    char start[5] = {};
    std::ifstream(path, std::ios::binary).read(start, sizeof start);
    return std::string(start, sizeof start) == "%PDF-" || cv::haveImageReader(path);
}

} // namespace

std::optional<std::string> DestinationProblem(const RunFiles& files) {
    std::vector<RunFiles::Written> written = files.outputs;
    for (const RunFiles::Written& output : files.outputs) {
        if (auto problem = NameProblem(output, true))
            return problem;
    }
    if (files.report) {
        const RunFiles::Written report{*files.report, "the report", ""};
        if (auto problem = NameProblem(report, false))
            return problem;
        if (HoldsPictureOrPdf(*files.report))
            return Describe(report) +
                   " would replace a picture or a PDF; give the report a name of its own";
        written.push_back(report);
    }

    std::map<std::string, std::string> inputs;
    for (const std::string& input : files.inputs)
        inputs.emplace(Identity(input), input);
    std::map<std::string, const RunFiles::Written*> taken;
    for (const RunFiles::Written& output : written) {
        const std::string identity = Identity(output.path);
        if (const auto same = inputs.find(identity); same != inputs.end())
            return Describe(output) + " would replace the input " + Quoted(same->second);
        if (const auto [other, added] = taken.emplace(identity, &output); !added)
            return Describe(*other->second) + " and " + Describe(output) + " are the same file";
    }
    return std::nullopt;
}
