/*
 * Tests WorkFolder and PendingRemoval: where the work folder is made, that a missing temporary
 * folder is named in the error, that the folder name carries the process id, and that stopping
 * signals remove both the folder and a file registered for removal. Setting changes one
 * environment variable for a test's life and puts the old value, or its absence, back when
 * destroyed. The signal test runs each case in a forked child so that the signal kills the child
 * and not the test runner.
 */
#include "core/WorkFolder.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the object's life.
class Setting {
  public:
    // The old value is copied into a string because the pointer getenv returns may not survive the
    // setenv that follows; a null value unsets the variable.
    Setting(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Setting() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(WorkFolderPlace, AMissingTemporaryFolderIsNamed) {
    // With XDG_RUNTIME_DIR unset, the error is expected to name the TMPDIR path and the variable
    // it came from.
    const Setting runtime("XDG_RUNTIME_DIR", nullptr);
    const Setting temp("TMPDIR", "/nowhere/at/all");
    try {
        const WorkFolder folder;
        FAIL() << "made " << folder.Path();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("'/nowhere/at/all' (TMPDIR)"), std::string::npos)
            << error.what();
    }
}

TEST(WorkFolderPlace, NamesCarryTheProcessSoThatLaterRunsCanTellStaleOnes) {
    const TempDir base;
    const Setting runtime("XDG_RUNTIME_DIR", base.Path().c_str());
    const WorkFolder folder;
    EXPECT_EQ(folder.Path().parent_path(), base.Path());
    // rfind from position 0 only tests a prefix: the name must begin with "zarquent-", the pid and
    // a dash.
    EXPECT_EQ(
        folder.Path().filename().string().rfind("zarquent-" + std::to_string(getpid()) + "-", 0),
        0u);
}

// In a child: makes a work folder with a work file and a pending file beside
// it, tells the parent both paths, and is stopped by `signal`.
TEST(WorkFolderPlace, StoppingSignalsRemoveWorkFilesAndPendingSaves) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const TempDir base;
        const std::string pending = base.File(".zarquent-123456");
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_RUNTIME_DIR", base.Path().c_str(), 1);
            const WorkFolder folder;
            std::ofstream(folder.Path() / "1.png") << "work";
            std::ofstream(folder.Path() / "temp.bmp") << "work";
            std::ofstream(pending) << "half";
            const PendingRemoval removal(pending);
            const std::string path = folder.Path().string() + "\n";
            // The path is sent before the signal, so the parent knows which folder must be gone
            // afterwards.
            [[maybe_unused]] const ssize_t sent = write(pipe[1], path.data(), path.size());
            std::raise(signal);
            // Reached only if the raised signal does not end the child, and then the WIFSIGNALED
            // check fails.
            _exit(0);
        }
        close(pipe[1]);
        std::string told;
        char c;
        // Reads one byte at a time up to the newline; a child that dies before writing leaves told
        // empty, which the assertion below catches.
        while (read(pipe[0], &c, 1) == 1 && c != '\n')
            told += c;
        close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        ASSERT_FALSE(told.empty());
        EXPECT_FALSE(fs::exists(told));
        EXPECT_FALSE(fs::exists(pending));
    }
}

} // namespace
