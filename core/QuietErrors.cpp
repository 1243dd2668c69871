/*
 * Sends standard error to /dev/null while any QuietStandardError lives. A count under one mutex
 * lets only the first constructor redirect and only the last destructor restore. Each constructor
 * calls OwnStandardError first, so its copy is taken before any redirection.
 */
#include "core/QuietErrors.h"

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
int g_quieted = 0; // objects alive, under g_mutex
int g_saved = -1;  // standard error while quieted

} // namespace

int OwnStandardError() {
    static const int own = [] {
        const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        return copy >= 0 ? copy : STDERR_FILENO;
    }();
    return own;
}

QuietStandardError::QuietStandardError() {
    OwnStandardError();
    const std::lock_guard lock(g_mutex);
    if (g_quieted++ > 0)
        return;
    // Flushes buffered output so that it reaches the old target before the switch.
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    g_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (g_saved >= 0)
        dup2(nowhere, STDERR_FILENO);
    close(nowhere);
}

QuietStandardError::~QuietStandardError() {
    const std::lock_guard lock(g_mutex);
    // When the redirect failed, g_saved is -1 and there is nothing to put back.
    if (--g_quieted > 0 || g_saved < 0)
        return;
    std::fflush(stderr);
    dup2(g_saved, STDERR_FILENO);
    close(g_saved);
    g_saved = -1;
}
