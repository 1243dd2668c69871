// The command line on argument vectors split from the input (one argument a
// line). The runs take place in a folder of their own under the temp
// directory, with three small pictures in it; whatever a run leaves there is
// removed before the next, and the pictures are put back when a run replaced
// them.
//
// Arguments are tamed so that a run can neither reach outside the folder nor
// take long: '/' becomes '_' and a second '.' in a row '_', so every path
// names an entry of the folder; digit runs are cut to two digits and an 'e'
// after a digit or a point becomes '_', so no number reaches 100 and no
// result grows beyond a few hundred pixels a side.
//
// Every run ends with exit status 0 to 3 and no exception; usage errors say
// how to get help, other failures say something; a successful order prints
// eight whole numbers unless help was asked for.

#include "cli/CommandLine.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MostArguments = 14;
constexpr std::size_t LongestArgument = 24;

struct Fixture {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// A grey picture with a dark frame that the border search finds, a colour
// photo-like one with a light sheet on a dark ground, and a tiny one.
std::vector<Fixture> MakeFixtures() {
    cv::Mat framed(60, 64, CV_8UC1, cv::Scalar(255));
    cv::rectangle(framed, {4, 3}, {58, 55}, cv::Scalar(0), 2);
    cv::Mat sheet(48, 56, CV_8UC3, cv::Scalar(40, 60, 50));
    const std::vector<cv::Point> corners{{8, 6}, {50, 9}, {47, 42}, {6, 39}};
    cv::fillPoly(sheet, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(230, 235, 240));
    const cv::Mat tiny(3, 2, CV_8UC1, cv::Scalar(7));

    std::vector<Fixture> fixtures;
    const auto add = [&](const char* name, const char* extension, const cv::Mat& picture) {
        std::vector<std::uint8_t> bytes;
        Check(cv::imencode(extension, picture, bytes), "the pictures can be encoded");
        fixtures.push_back({name, bytes});
    };
    add("a.png", ".png", framed);
    add("b.jpg", ".jpg", sheet);
    add("c.bmp", ".bmp", tiny);
    return fixtures;
}

const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> fixtures = MakeFixtures();
    return fixtures;
}

void Write(const Fixture& fixture) {
    std::ofstream file(fixture.name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(fixture.bytes.data()),
               static_cast<std::streamsize>(fixture.bytes.size()));
    Check(file.good(), "the pictures can be written");
}

bool Intact(const Fixture& fixture) {
    struct stat entry {};
    if (lstat(fixture.name.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        static_cast<std::size_t>(entry.st_size) != fixture.bytes.size()) {
        return false;
    }
    std::ifstream file(fixture.name, std::ios::binary);
    std::vector<std::uint8_t> bytes(fixture.bytes.size());
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.good() && bytes == fixture.bytes;
}

// Leaves the folder holding the pictures and nothing else.
void Restore() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        bool fixture = false;
        for (const Fixture& f : Fixtures())
            fixture = fixture || f.name == name;
        if (!fixture)
            fs::remove_all(entry.path(), ignored);
    }
    for (const Fixture& f : Fixtures()) {
        if (!Intact(f)) {
            fs::remove_all(f.name, ignored);
            Write(f);
        }
    }
}

std::string Tamed(const std::string& raw) {
    std::string arg;
    int digits = 0;
    for (const char c : raw) {
        const char previous = arg.empty() ? '\0' : arg.back();
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (++digits > 2)
                continue;
            arg += c;
            continue;
        }
        digits = 0;
        if (c == '/' || (c == '.' && previous == '.') ||
            ((c == 'e' || c == 'E') &&
             (std::isdigit(static_cast<unsigned char>(previous)) || previous == '.'))) {
            arg += '_';
        } else {
            arg += c;
        }
    }
    return arg;
}

bool WholeNumbers(const std::string& text, int count) {
    std::istringstream words(text);
    std::string word;
    int read = 0;
    while (words >> word) {
        std::size_t used = 0;
        try {
            std::stoll(word, &used);
        } catch (const std::exception&) {
            return false;
        }
        if (used != word.size())
            return false;
        ++read;
    }
    return read == count && !text.empty() && text.back() == '\n';
}

// The runs' folder, and the folder the fuzzer was started in: it reads and
// writes its corpus by relative paths between runs, so each run goes into
// the runs' folder and comes back.
struct Folders {
    std::string runs;
    int start = -1;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

void Enter() {
    Check(chdir(TheFolders().runs.c_str()) == 0, "the runs' folder can be entered");
}

void Leave() {
    Check(fchdir(TheFolders().start) == 0, "the starting folder can be entered again");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    Folders& folders = TheFolders();
    folders.runs = (fs::temp_directory_path() / "zarquent-cli-fuzz-XXXXXX").string();
    Check(mkdtemp(folders.runs.data()) != nullptr, "a folder for the runs can be made");
    folders.start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(folders.start >= 0, "the starting folder can be opened");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(TheFolders().runs, ignored);
    });
    Enter();
    Restore();
    Leave();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512)
        return 0;
    FuzzBytes in(data, size);
    std::vector<std::string> args;
    while (!in.Empty() && args.size() < MostArguments)
        args.push_back(Tamed(in.Text(LongestArgument, '\n')));

    std::ostringstream out, err;
    Enter();
    const int status = RunCommandLine(args, out, err);
    Check(status >= 0 && status <= 3, "the exit status is 0 to 3");
    if (status == 2) {
        Check(err.str().find("Try 'zarquent-cli --help'.") != std::string::npos,
              "a usage error says how to get help");
    }
    if (status != 0)
        Check(!err.str().empty(), "a failure says why");
    const bool help = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "-h" || arg == "--help" || arg == "--version";
    });
    if (status == 0 && !help && !args.empty() && args[0] == "order")
        Check(WholeNumbers(out.str(), 8), "order prints eight whole numbers");
    Restore();
    Leave();
    return 0;
}
