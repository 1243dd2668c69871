/*
 * Starts the built window program as a child process and checks how it exits and what it prints,
 * then reads start words directly through ReadStartArguments. Each run forks, sends the child's
 * output to files made by mkstemp, sets or clears the display variables Qt reads, and execs
 * ZARQUENT_WINDOW. The parent waits, reads the files back and removes them. The cases cover a
 * display with no server, help and version with no display at all, an unknown option after Qt has
 * taken its own, and a table of word lists and what each asks for.
 */
#include "ui/StartArguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the window program itself with DISPLAY naming a display at which no
// X server answers, and gives its exit status and what it printed.
std::pair<int, std::string> StartWithoutServer(const char* display) {
    // mkstemp replaces the six X's in place, so the name must be a writable array; the filled-in
    // name is then used both to read the file and to remove it.
    char errors[] = "/tmp/zarquent-start-XXXXXX";
    const int fd = mkstemp(errors);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fd, STDERR_FILENO);
        // With no platform and no Wayland display named, the display that DISPLAY names is the one
        // left to try.
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display, 1);
        execl(ZARQUENT_WINDOW, ZARQUENT_WINDOW, static_cast<char*>(nullptr));
        // Reached only if the exec fails; _exit skips the atexit handlers and the stdio buffers
        // the child shares with the test process.
        _exit(127);
    }
    close(fd);
    int status = 0;
    // Waiting for the child's end means the output file is complete before it is read.
    waitpid(child, &status, 0);
    std::ifstream file(errors);
    std::string said{std::istreambuf_iterator<char>(file), {}};
    std::remove(errors);
    // A death by signal becomes 128 plus its number, as shells report it; SIGSEGV (11) gives 139,
    // so a crash never passes for the expected 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), said};
}

TEST(Start, ADisplayWithoutServerIsNamedInOneLine) {
    const auto [code, said] = StartWithoutServer(":97.0");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(said, "zarquent: cannot open the display ':97.0': no X server answers\n");
}

std::string ReadAll(const char* path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct Started {
    int code;
    std::string out;
    std::string err;
};

// Starts the window program with `args`, on Qt's platform `platform` (none:
// without any display at all), and gives its exit status and what it printed.
Started StartWindow(const std::vector<std::string>& args, const char* platform) {
    char out[] = "/tmp/zarquent-start-out-XXXXXX";
    char err[] = "/tmp/zarquent-start-err-XXXXXX";
    const int outFd = mkstemp(out);
    const int errFd = mkstemp(err);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (platform)
            setenv("QT_QPA_PLATFORM", platform, 1);
        else
            unsetenv("QT_QPA_PLATFORM");
        // execv wants non-const char pointers; the strings of `args` stay alive until the exec
        // replaces the child.
        std::vector<char*> argv{const_cast<char*>(ZARQUENT_WINDOW)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(ZARQUENT_WINDOW, argv.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    int status = 0;
    waitpid(child, &status, 0);
    Started started{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(out),
                    ReadAll(err)};
    std::remove(out);
    std::remove(err);
    return started;
}

// With no display variable and no platform set, opening any window would fail, so an exit of 0
// shows that help and version are answered without one.
TEST(Start, HelpAndVersionNeedNoDisplay) {
    const Started help = StartWindow({"--help"}, nullptr);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, StartHelp());
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: zarquent [PHOTO...]"), std::string::npos);

    // A photo before --version does not stop version from being answered.
    const Started version = StartWindow({"photo.jpg", "--version"}, nullptr);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "zarquent " ZARQUENT_VERSION "\n");

    // After "--" they are photos, and photos need a display.
    EXPECT_EQ(StartWindow({"--", "--help"}, nullptr).code, 2);
}

// The offscreen platform lets Qt start without a display, so the failure seen comes from the
// option and not from the display.
TEST(Start, AnUnknownOptionIsAUsageErrorOnceQtHasTakenItsOwn) {
    // -reverse is Qt's own.
    const Started unknown = StartWindow({"-reverse", "--frobnicate", "photo.jpg"}, "offscreen");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.out, "");
    // Qt may say something of its own first, about the settings of the session.
    EXPECT_TRUE(unknown.err.ends_with(
                    "\nzarquent: unknown option '--frobnicate'\nTry 'zarquent --help'.\n") ||
                unknown.err == "zarquent: unknown option '--frobnicate'\nTry 'zarquent --help'.\n")
        << unknown.err;
}

TEST(StartArguments, TheWordsSayWhatIsAsked) {
    const std::string here = std::filesystem::current_path().string();
    const struct {
        const char* name;
        std::vector<std::string> words;
        bool strict;
        StartArguments::Ask ask;
        std::vector<std::string> photos;
    } cases[] = {
        {"nothing", {}, true, StartArguments::Ask::Window, {}},
        {"photos made absolute",
         {"a.jpg", "/pics/b.png"},
         true,
         StartArguments::Ask::Window,
         {here + "/a.jpg", "/pics/b.png"}},
        {"the folder's dots kept",
         {"../c.jpg"},
         true,
         StartArguments::Ask::Window,
         {here + "/../c.jpg"}},
        {"help before version", {"-h", "--version"}, true, StartArguments::Ask::Help, {}},
        {"version before help",
         {"x.jpg", "--version", "--help"},
         true,
         StartArguments::Ask::Version,
         {}},
        {"after -- all photos",
         {"--", "--help", "-x.jpg"},
         true,
         StartArguments::Ask::Window,
         {here + "/--help", here + "/-x.jpg"}},
        {"a lone dash a photo", {"-"}, true, StartArguments::Ask::Window, {here + "/-"}},
        {"Qt's options passed over",
         {"-platform", "xcb", "--help"},
         false,
         StartArguments::Ask::Help,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StartArguments read = ReadStartArguments(c.words, c.strict);
        EXPECT_EQ(read.ask, c.ask);
        // Photos are compared only when the window is asked for; for help or version the photo
        // list is not checked.
        if (read.ask == StartArguments::Ask::Window)
            EXPECT_EQ(read.photos, c.photos);
    }
    EXPECT_THROW(ReadStartArguments({"a.jpg", "-platform"}, true), StartUsageError);
}

} // namespace
