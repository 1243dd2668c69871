#include "core/Module.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <dlfcn.h>

namespace {

// Where modules are looked for: beside the program's own folder as installed
// (bin and lib side by side), then the installed folder itself.
std::vector<std::filesystem::path> ModuleFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(program.parent_path().parent_path() / ZARQUENT_MODULE_SUBDIR);
    folders.emplace_back(ZARQUENT_MODULE_DIR);
    return folders;
}

void* Open(const std::string& file) {
    std::string why;
    std::string where;
    for (const std::filesystem::path& folder : ModuleFolders()) {
        const std::filesystem::path path = folder / file;
        where += (where.empty() ? "" : ", ") + folder.string();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            continue;
        // Its symbols stay its own: the module carries what it needs.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char* error = dlerror();
        why = error ? error : "it could not be opened";
    }
    if (why.empty())
        why = "it is not in " + where;
    throw ModuleError("the module " + file + " cannot be loaded (" + why +
                      "); reinstall zarquent");
}

} // namespace

void* ModuleEntry(const std::string& file, const char* entry) {
    static std::mutex mutex;
    static std::map<std::string, void*> opened;
    const std::lock_guard lock(mutex);
    void*& module = opened[file];
    if (!module)
        module = Open(file);
    void* found = dlsym(module, entry);
    if (!found)
        throw ModuleError("the module " + file + " has no entry " + entry +
                          "; reinstall zarquent");
    return found;
}
