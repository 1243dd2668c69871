// What the package installs beside the programs: the manual pages and the
// completion say what the programs do, the desktop entry and the metadata are
// what the desktop's validators accept, and everything goes where Debian
// looks for it.
#include "cli/CommandLine.h"

#include "tests/pdf/PdfTools.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// If the file cannot be opened, the stream reads nothing and the result is an empty string;
// callers check for that where it matters.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// `command -v` exits 0 only when the shell finds the program. The tests that need an optional tool
// use this to skip instead of failing.
bool Installed(const char* program) {
    return RunTool({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

std::string Help() {
    return RunTool({ZARQUENT_CLI, "--help"}).output;
}

// The options that the help names: "--enhance", "-o", "-j", ...
std::set<std::string> HelpOptions() {
    const std::string help = Help();
    // An option must follow the start of the text, whitespace or one of [ , | ( and consists of
    // lower-case letters and hyphens after one or two dashes. So "[-o DIR]" gives "-o", and
    // "--enhance=bw" gives "--enhance" because '=' ends the match.
    const std::regex option(R"((?:^|[\s\[,|(])(--?[a-z][a-z-]*))");
    std::set<std::string> options;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
        options.insert((*it)[1]);
    return options;
}

// The commands that the help lists, one at the start of each line that
// describes one: "  order X1 ...".
std::vector<std::string> HelpCommands() {
    const std::string help = Help();
    // Only lines that begin with exactly two spaces, a lower-case word and a space count as
    // commands; lines indented more deeply do not match.
    const std::regex command(R"(\n  ([a-z]+) )");
    std::vector<std::string> commands;
    for (std::sregex_iterator it(help.begin(), help.end(), command), end; it != end; ++it)
        commands.push_back((*it)[1]);
    return commands;
}

// A manual page's source as its reader sees the words: "\-" is "-".
std::string PageWords(const fs::path& page) {
    // Manual page sources write a hyphen as "\-"; without this replacement no option name such as
    // --enhance could be found in them.
    return std::regex_replace(ReadFile(page), std::regex(R"(\\-)"), "-");
}

// Letters, underscores and hyphens count as part of a word on either side, so "-o" is not found
// inside "--output". The word is put into the pattern as it is, which is safe only for names
// without regex symbols.
bool HasWord(const std::string& text, const std::string& word) {
    return std::regex_search(text, std::regex("(^|[^a-z_-])" + word + "($|[^a-z_-])"));
}

// The manual pages are read from the build folder and the completion script from the source
// folder.
const fs::path CliPage = fs::path(ZARQUENT_BINARY_DIR) / "packaging/zarquent-cli.1";
const fs::path WindowPage = fs::path(ZARQUENT_BINARY_DIR) / "packaging/zarquent.1";
const fs::path Completion =
    fs::path(ZARQUENT_SOURCE_DIR) / "packaging/zarquent-cli.bash-completion";

} // namespace

// Commands are looked for only between .SH COMMANDS and .SH OPTIONS, and options anywhere on the
// page. Requiring at least seven commands, and both --enhance and -o, catches help text that was
// not read at all.
TEST(ManualPage, NamesEveryCommandAndOptionOfTheHelp) {
    const std::string words = PageWords(CliPage);
    ASSERT_FALSE(words.empty()) << CliPage;
    const std::vector<std::string> commands = HelpCommands();
    EXPECT_GE(commands.size(), 7u);
    const std::string listed = words.substr(words.find(".SH COMMANDS"));
    for (const std::string& command : commands)
        EXPECT_TRUE(HasWord(listed.substr(0, listed.find(".SH OPTIONS")), command))
            << "the command " << command << " is not under COMMANDS";
    const std::set<std::string> options = HelpOptions();
    EXPECT_TRUE(options.contains("--enhance") && options.contains("-o")) << "the help was read";
    for (const std::string& option : options)
        EXPECT_TRUE(HasWord(words, option)) << "the page does not name " << option;
}

// The page must begin with its .TH line, and that first line must carry the quoted name and
// version, the same version the program prints.
TEST(ManualPage, CarriesTheProgramsVersion) {
    const std::string version = RunTool({ZARQUENT_CLI, "--version"}).output;
    ASSERT_EQ(version, "zarquent-cli " ZARQUENT_VERSION "\n");
    for (const fs::path& page : {CliPage, WindowPage}) {
        const std::string text = ReadFile(page);
        EXPECT_EQ(text.rfind(".TH ", 0), 0u) << page;
        EXPECT_NE(text.substr(0, text.find('\n')).find("\"Zarquent " ZARQUENT_VERSION "\""),
                  std::string::npos)
            << page;
    }
}

// Each field is a quoted lower-case key before a colon. Every key the program writes must appear
// in the page's REPORT section, the part before .SH EXIT.
TEST(ManualPage, TheReportsFieldsAreThoseTheProgramWrites) {
    // A batch of one picture that is no picture: its report line has the
    // fields of every line.
    const TempDir dir;
    const std::string input = dir.File("in.png");
    std::ofstream(input) << "no picture";
    const std::string report = dir.File("run.jsonl");
    RunTool({ZARQUENT_CLI, "scan", "--enhance", "grey", "--ocr", "--pdf", dir.File("all.pdf"), "-o",
             dir.File("out"), "--report", report, input});
    const std::string line = ReadFile(report);
    const std::regex field("\"([a-z_]+)\":");
    std::set<std::string> fields;
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it)
        fields.insert((*it)[1]);
    EXPECT_TRUE(fields.contains("status") && fields.contains("filter") &&
                fields.contains("pdf_page") && fields.contains("ocr_words"))
        << line;
    const std::string words = PageWords(CliPage);
    const std::string section = words.substr(words.find(".SH REPORT"));
    for (const std::string& name : fields)
        EXPECT_TRUE(HasWord(section.substr(0, section.find(".SH EXIT")), name))
            << "the page's REPORT does not name " << name;
}

// The package's files as `cmake --install` puts them under a prefix of its own.
class InstalledFiles : public testing::Test {
  protected:
    // The package is installed once into a temporary prefix before the first test. The TempDir is
    // allocated so that it outlives each test, and it is deleted after the last. A failing install
    // is reported as a fatal failure of the suite setup.
    static void SetUpTestSuite() {
        prefix = new TempDir;
        const ToolRun install = RunTool({ZARQUENT_CMAKE, "--install", ZARQUENT_BINARY_DIR,
                                         "--prefix", prefix->Path().string()});
        ASSERT_EQ(install.status, 0) << install.output;
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
    }
    // Joins a relative path onto the install prefix.
    static fs::path At(const std::string& path) { return prefix->Path() / path; }

    static inline TempDir* prefix = nullptr;
};

TEST_F(InstalledFiles, GoWhereDebianLooksForThem) {
    for (const char* path : {
             "bin/zarquent",
             "bin/zarquent-cli",
             "share/man/man1/zarquent.1.gz",
             "share/man/man1/zarquent-cli.1.gz",
             "share/bash-completion/completions/zarquent-cli",
             "share/applications/zarquent.desktop",
             "share/icons/hicolor/128x128/apps/zarquent.png",
             "share/icons/hicolor/scalable/apps/zarquent.svg",
             "share/metainfo/org.example.zarquent.metainfo.xml",
             "share/doc/zarquent/copyright",
             "share/doc/zarquent/changelog.gz",
         })
        EXPECT_TRUE(fs::is_regular_file(At(path))) << path;
}

// The module must sit in its installed folder, and the installed program must read a blank picture
// with the eng model and rotation off, exiting 0.
TEST_F(InstalledFiles, TheInstalledProgramOpensItsOcrEngine) {
    EXPECT_TRUE(fs::is_regular_file(At(ZARQUENT_MODULE_SUBDIR "/zarquent-ocr.so")));
    // Reading a page starts the engine, which the program opens as a module.
    const TempDir dir;
    const std::string blank = dir.File("blank.png");
    ASSERT_TRUE(cv::imwrite(blank, cv::Mat(120, 200, CV_8UC1, cv::Scalar(255))));
    const ToolRun run =
        RunTool({At("bin/zarquent-cli").string(), "text", "--ocr=eng", "--rotate", "off", blank});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(InstalledFiles, ManualPagesRenderWithoutWarnings) {
    if (!Installed("man"))
        GTEST_SKIP() << "man is not installed";
    for (const char* page : {"zarquent.1.gz", "zarquent-cli.1.gz"}) {
        SCOPED_TRACE(page);
        const std::string path = At(std::string("share/man/man1/") + page).string();
        // Only what man says about the page: the page itself goes nowhere.
        const ToolRun warnings = RunTool({"sh", "-c",
                                          "MANWIDTH=80 man --warnings -E UTF-8 -l \"$1\" "
                                          ">/dev/null",
                                          "sh", path});
        EXPECT_EQ(warnings.status, 0);
        EXPECT_EQ(warnings.output, "");
        // A second run renders the page itself, which must contain an EXIT STATUS section.
        const ToolRun text =
            RunTool({"sh", "-c", "MANWIDTH=80 man -E UTF-8 -l \"$1\"", "sh", path});
        EXPECT_NE(text.output.find("EXIT STATUS"), std::string::npos) << text.output;
    }
}

TEST_F(InstalledFiles, TheDesktopEntryValidates) {
    if (!Installed("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const ToolRun run =
        RunTool({"desktop-file-validate", At("share/applications/zarquent.desktop").string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST_F(InstalledFiles, TheMetadataValidatesAndNamesTheDesktopEntry) {
    const fs::path metainfo = At("share/metainfo/org.example.zarquent.metainfo.xml");
    // These two text checks need no validator, so they run before the test can be skipped for want
    // of appstreamcli.
    const std::string xml = ReadFile(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">zarquent.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<release version=\"" ZARQUENT_VERSION "\""), std::string::npos)
        << "the metadata has no release of this version";
    if (!Installed("appstreamcli"))
        GTEST_SKIP() << "appstreamcli (appstream) is not installed";
    const ToolRun run =
        RunTool({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()});
    EXPECT_EQ(run.status, 0) << run.output;
}

namespace {

// What Tab offers after `line`, as bash with bash-completion offers it, in
// the folder `folder`. The line is split into words as readline splits it,
// '=' a word of its own; a line that ends in a blank completes a new word.
std::vector<std::string> Complete(const std::string& line, const fs::path& folder,
                                  const std::string& tessdata = "") {
    // Splitting example: "--enhance=w" becomes "--enhance", "=", "w", and "--enhance=" becomes
    // "--enhance", "=", "" because an empty part after '=' is kept as the word being completed.
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string word; split >> word;) {
        for (std::size_t equals; (equals = word.find('=')) != std::string::npos;) {
            words.push_back(word.substr(0, equals));
            words.push_back("=");
            word.erase(0, equals + 1);
        }
        if (!word.empty() || words.back() == "=")
            words.push_back(word);
    }
    if (line.ends_with(' '))
        words.push_back("");
    // The script takes $1 as the folder, $2 as the model folder (exported only when not empty), $3
    // as the completion script and $4 as the whole line; the remaining arguments become
    // COMP_WORDS, with the cursor after the last one. It finds the function registered for
    // zarquent-cli from `complete -p` and calls it as bash would, with the command, the current
    // word and the previous word. Then it prints COMPREPLY one entry per line.
    const char* script = R"(
        cd "$1" || exit 1
        [[ -n $2 ]] && export TESSDATA_PREFIX=$2
        source /usr/share/bash-completion/bash_completion
        source "$3"
        COMP_LINE=$4
        COMP_POINT=${#COMP_LINE}
        shift 4
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        function=$(complete -p zarquent-cli | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
        [[ -n $function ]] || exit 1
        prev=""
        ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
        "$function" zarquent-cli "${COMP_WORDS[COMP_CWORD]}" "$prev" 2>/dev/null
        printf '%s\n' "${COMPREPLY[@]}"
    )";
    std::vector<std::string> argv{
        "bash", "-c", script, "bash", folder.string(), tessdata, Completion.string(), line};
    argv.insert(argv.end(), words.begin(), words.end());
    const ToolRun run = RunTool(argv);
    // A non-zero status means the script could not enter the folder or found no completion
    // function.
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> offered;
    std::istringstream lines(run.output);
    for (std::string word; std::getline(lines, word);)
        if (!word.empty())
            offered.push_back(word);
    // Sorting makes the results comparable whatever order the script offers them in.
    std::sort(offered.begin(), offered.end());
    return offered;
}

bool Offers(const std::vector<std::string>& offered, const std::string& word) {
    return std::find(offered.begin(), offered.end(), word) != offered.end();
}

// What the program says to `args`, and its exit status: run in this process,
// as it is quick for arguments that it refuses before any work.
struct Said {
    int status;
    std::string message;
};
// Runs the command line in this process and keeps only the exit status and the error stream;
// anything written to standard output is dropped.
Said Ask(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCommandLine(args, out, err);
    return {status, err.str()};
}

// Whether `command` takes `option`, as the program itself answers: it says
// when an option belongs to other commands, or to the batch form only.
bool Takes(const std::string& command, const std::string& option) {
    // If the reply says the option needs a value, the question is asked again with "=x" added, so
    // a missing value cannot hide where the option belongs. An option said to belong to the batch
    // form is asked again with -o /nonexistent. The option counts as taken unless the last reply
    // says it belongs to named commands or to the batch.
    const auto said = [&](std::vector<std::string> args) {
        args.insert(args.begin(), command);
        args.push_back(option);
        std::string message = Ask(args).message;
        if (message.find(option + " needs ") != std::string::npos) {
            args.back() += "=x";
            message = Ask(args).message;
        }
        return message;
    };
    std::string message = said({});
    if (message.find("belongs to the batch form") != std::string::npos)
        message = said({"-o", "/nonexistent"});
    // "... belongs to rectify, scan and auto", not "... belongs to --enhance bw".
    static const std::regex elsewhere(
        R"(belongs to ([a-z]+(, [a-z]+)*( and [a-z]+)?|the batch)\b)");
    return !std::regex_search(message, elsewhere);
}

class Completion : public testing::Test {
  protected:
    void SetUp() override {
        // Complete sources this script, so without it every completion test is skipped.
        if (!fs::exists("/usr/share/bash-completion/bash_completion"))
            GTEST_SKIP() << "bash-completion is not installed";
    }
};

} // namespace

// Every help command must be offered first. For each command, each help option other than -h,
// --help and --version must be offered exactly when the program takes it. Every offered option,
// without its trailing '=', must be named in the manual page and taken by the command. Finally
// every help option except -h and --version, --help included, must be offered by some command.
TEST_F(Completion, OffersTheCommandsAndEachCommandsOptions) {
    const TempDir here;
    const std::vector<std::string> commands = Complete("zarquent-cli ", here.Path());
    for (const std::string& command : HelpCommands())
        EXPECT_TRUE(Offers(commands, command)) << command;

    const std::string page = PageWords(CliPage);
    std::set<std::string> offeredAnywhere;
    for (const std::string& command : HelpCommands()) {
        SCOPED_TRACE(command);
        const std::vector<std::string> offered =
            Complete("zarquent-cli " + command + " -", here.Path());
        for (const std::string& option : HelpOptions()) {
            if (option == "-h" || option == "--help" || option == "--version")
                continue;
            EXPECT_EQ(Offers(offered, option), Takes(command, option))
                << option << (Takes(command, option) ? " is not offered" : " is offered");
        }
        for (std::string option : offered) {
            if (option.ends_with('='))
                option.pop_back();
            EXPECT_TRUE(HasWord(page, option)) << "the manual page does not name " << option;
            EXPECT_TRUE(Takes(command, option)) << option << " belongs elsewhere";
            offeredAnywhere.insert(option);
        }
    }
    for (const std::string& option : HelpOptions())
        EXPECT_TRUE(offeredAnywhere.contains(option) || option == "-h" || option == "--version")
            << option << " is never offered";
}

TEST_F(Completion, OffersTheValuesThatTheProgramTakes) {
    const TempDir here;
    // The corner numbers make rectify a complete call. In each template a word that is just %s
    // becomes option=value, and %s inside a word is replaced by the value. The call must then fail
    // only because the input is missing.
    const std::string rectify =
        "rectify %s /nonexistent/in.jpg /nonexistent/out.pdf 0 0 9 0 9 9 0 9";
    const struct {
        const char* line;
        std::vector<std::string> values;
        // A command that takes the value, %s, and then fails only for want
        // of its input (status 1); a value it refuses is a usage error (2).
        std::string check;
    } cases[] = {
        {"zarquent-cli detect --method ",
         {"border", "sheet"},
         "detect --method=%s /nonexistent/in.jpg"},
        {"zarquent-cli scan --size ", {"corner", "edges", "true"}, rectify},
        {"zarquent-cli scan --enhance ", {"auto", "bw", "grey", "none", "whiten"}, rectify},
        {"zarquent-cli rectify --enhance=", {"auto", "bw", "grey", "none", "whiten"}, rectify},
        {"zarquent-cli scan --enhance=w", {"whiten"}, rectify},
        {"zarquent-cli scan --page ", {"a4", "auto", "letter", "true"}, rectify},
        {"zarquent-cli scan --dewarp ", {"auto", "off", "on"}, rectify},
        {"zarquent-cli scan --rotate ", {"auto", "off"}, rectify},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<std::string> offered = Complete(c.line, here.Path());
        EXPECT_EQ(offered, c.values);
        // Extracts the option from the line: "zarquent-cli scan --enhance=w" gives "--enhance",
        // and "zarquent-cli detect --method " gives "--method".
        const std::string option =
            std::regex_replace(std::string(c.line), std::regex(R"(^.* (-[-a-z]+)[ =]\w*$)"), "$1");
        for (const std::string& value : offered) {
            std::vector<std::string> args;
            std::istringstream words(c.check);
            for (std::string word; words >> word;)
                args.push_back(word == "%s" ? option + "=" + value
                                            : std::regex_replace(word, std::regex("%s"), value));
            const Said said = Ask(args);
            EXPECT_EQ(said.status, 1) << value << ": " << said.message;
        }
    }
}

TEST_F(Completion, OffersTheInstalledLanguagesForOcr) {
    const TempDir here;
    const TempDir tessdata;
    // The fake models are exported as TESSDATA_PREFIX for the script. osd.traineddata is present
    // but must not be offered. After '+', the text before it is kept, so chi_sim+e completes to
    // chi_sim+eng.
    for (const char* model : {"eng", "chi_sim", "deu", "osd"})
        std::ofstream(tessdata.File(std::string(model) + ".traineddata")) << "model";
    const std::string models = tessdata.Path().string();
    EXPECT_EQ(Complete("zarquent-cli scan --ocr=", here.Path(), models),
              (std::vector<std::string>{"chi_sim", "deu", "eng"}))
        << "osd holds no language";
    EXPECT_EQ(Complete("zarquent-cli text --ocr=chi_sim+e", here.Path(), models),
              (std::vector<std::string>{"chi_sim+eng"}));
    EXPECT_EQ(Complete("zarquent-cli scan --ocr=d", here.Path(), models),
              (std::vector<std::string>{"deu"}));
    // A bare --ocr takes no languages: what follows is an input.
    std::ofstream(here.File("photo.jpg")) << "";
    EXPECT_EQ(Complete("zarquent-cli scan --ocr ", here.Path(), models),
              (std::vector<std::string>{"photo.jpg"}));
}

// Inputs are picture files matched by extension whatever its case, as with b.PNG, plus folders,
// and notes.txt is left out. After -o only folders are offered. After the values of options,
// inputs are offered again, and order offers nothing.
TEST_F(Completion, OffersPicturesAndFoldersForInputs) {
    const TempDir here;
    for (const char* name : {"a.jpg", "b.PNG", "c.webp", "notes.txt", "d.tiff"})
        std::ofstream(here.File(name)) << "";
    fs::create_directory(here.Path() / "photos");
    EXPECT_EQ(Complete("zarquent-cli scan ", here.Path()),
              (std::vector<std::string>{"a.jpg", "b.PNG", "c.webp", "d.tiff", "photos"}));
    EXPECT_EQ(Complete("zarquent-cli scan -o ", here.Path()), (std::vector<std::string>{"photos"}));
    EXPECT_EQ(Complete("zarquent-cli scan -o out --suffix _x ", here.Path()),
              (std::vector<std::string>{"a.jpg", "b.PNG", "c.webp", "d.tiff", "photos"}))
        << "the values of options are no command";
    EXPECT_TRUE(Complete("zarquent-cli order ", here.Path()).empty()) << "order takes numbers";
}
