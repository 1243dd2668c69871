#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the window program itself with DISPLAY naming a display at which no
// X server answers, and gives its exit status and what it printed.
std::pair<int, std::string> StartWithoutServer(const char* display) {
    char errors[] = "/tmp/zarquent-start-XXXXXX";
    const int fd = mkstemp(errors);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fd, STDERR_FILENO);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display, 1);
        execl(ZARQUENT_WINDOW, ZARQUENT_WINDOW, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream file(errors);
    std::string said{std::istreambuf_iterator<char>(file), {}};
    std::remove(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), said};
}

TEST(Start, ADisplayWithoutServerIsNamedInOneLine) {
    const auto [code, said] = StartWithoutServer(":97.0");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(said, "zarquent: cannot open the display ':97.0': no X server answers\n");
}

} // namespace
