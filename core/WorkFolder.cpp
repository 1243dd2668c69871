#include "core/WorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path BaseFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec) && access(runtime, W_OK | X_OK) == 0) {
            return runtime;
        }
    }
    return std::filesystem::temp_directory_path();
}

} // namespace

WorkFolder::WorkFolder() {
    std::string pattern = (BaseFolder() / "zarquent-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a work folder in " + pattern + ": " +
                                 std::strerror(errno));
    }
    m_path = pattern;
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

const std::filesystem::path& ProcessWorkFolder() {
    static const WorkFolder folder;
    return folder.Path();
}
