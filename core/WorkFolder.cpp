/*
 * Makes per-run work folders and records paths that a stopping signal must remove. WorkFolder
 * claims a slot in g_folders and PendingRemoval one in g_files. Both install the SIGINT, SIGTERM
 * and SIGHUP handlers once; the handler calls RemoveWorkFilesNow. The first WorkFolder of a run
 * also sweeps folders left by processes that are gone. The destructors release their slots.
 */
#include "core/WorkFolder.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* Prefix = "zarquent-";

// The files and folders to remove when a stopping signal ends the program:
// plain slots, so that the handler reads them without taking a lock or
// allocating.
} // namespace

// used is atomic so that a thread claims a slot by compare-exchange and the handler reads it
// without a lock. path is a fixed array, so nothing is allocated.
struct RemovalSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX]{};
};

namespace {

using Slot = RemovalSlot;
std::array<Slot, 256> g_folders;
std::array<Slot, 256> g_files;

// Returns null when the path with its terminator does not fit PATH_MAX or every slot is taken;
// Release ignores null.
Slot* Claim(std::array<Slot, 256>& slots, const std::string& path) {
    if (path.size() >= PATH_MAX)
        return nullptr;
    for (Slot& slot : slots) {
        bool expected = false;
        // The plain load skips taken slots cheaply. The compare-exchange leaves one winner when
        // two threads race for the same free slot.
        if (slot.used.load() || !slot.used.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        return &slot;
    }
    return nullptr; // more at once than the slots: left to the next run's sweep
}

void Unlink(const char* folder, const char* name) {
    char path[PATH_MAX + 16];
    std::size_t n = 0;
    for (const char* p = folder; *p && n < PATH_MAX; ++p)
        path[n++] = *p;
    path[n++] = '/';
    for (const char* p = name; *p; ++p)
        path[n++] = *p;
    path[n] = '\0';
    unlink(path);
}

extern "C" void OnStoppingSignal(int signal) {
    RemoveWorkFilesNow();
    // Ends the program as the signal would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            // A signal that the caller ignores (nohup) stays ignored.
            if (current.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = OnStoppingSignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    });
}

std::filesystem::path BaseFolder() {
    // XDG_RUNTIME_DIR counts only when it is absolute, an existing folder, writable and
    // searchable; otherwise the search moves on quietly. A set TMPDIR that is no folder throws
    // instead.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec) && access(runtime, W_OK | X_OK) == 0) {
            return runtime;
        }
    }
    if (const char* temp = std::getenv("TMPDIR"); temp && *temp) {
        std::error_code ec;
        if (!std::filesystem::is_directory(temp, ec))
            throw std::runtime_error("the folder for temporary files, '" + std::string(temp) +
                                     "' (TMPDIR), does not exist");
        return temp;
    }
    return "/tmp";
}

// Removes the work folders of our own runs that ended without removing
// theirs (killed outright, say): "zarquent-PID-XXXXXX" whose PID is gone.
void SweepStale(const std::filesystem::path& base) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(base, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(Prefix, 0) != 0)
            continue;
        char* end = nullptr;
        // For "zarquent-1234-ab12CD", strtol reads 1234 and leaves end at the '-'. A name with no
        // digits gives 0 and is skipped.
        const long pid = std::strtol(name.c_str() + std::strlen(Prefix), &end, 10);
        struct stat folder {};
        if (pid <= 0 || *end != '-' || lstat(it->path().c_str(), &folder) != 0 ||
            !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid())
            continue;
        // Signal 0 only tests whether the process exists. EPERM means it lives under another user,
        // so only ESRCH counts as gone.
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

void Release(Slot* slot) {
    if (slot)
        slot->used.store(false);
}

} // namespace

void RemoveWorkFilesNow() {
    for (Slot& slot : g_files) {
        if (slot.used.load())
            unlink(slot.path);
    }
    for (Slot& slot : g_folders) {
        if (!slot.used.load())
            continue;
        // Only these two names are unlinked, because rmdir needs the folder to be empty.
        for (const char* name : {"1.png", "temp.bmp"})
            Unlink(slot.path, name);
        rmdir(slot.path);
    }
}

WorkFolder::WorkFolder() {
    InstallHandlers();
    const std::filesystem::path base = BaseFolder();
    static std::once_flag swept;
    // The sweep runs once per process, in the base folder found first.
    std::call_once(swept, [&] { SweepStale(base); });

    std::string pattern = (base / (Prefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a work folder in " + base.string() + ": " +
                                 std::strerror(errno));
    }
    m_path = pattern;
    // A null slot (too many folders, or too long a path) still leaves a working folder, only
    // without removal by signal.
    m_slot = Claim(g_folders, pattern);
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    Release(m_slot);
}

PendingRemoval::PendingRemoval(const std::string& path) : m_slot(Claim(g_files, path)) {
    InstallHandlers();
}

PendingRemoval::~PendingRemoval() {
    Release(m_slot);
}

const std::filesystem::path& ProcessWorkFolder() {
    static const WorkFolder folder;
    return folder.Path();
}
