#pragma once

#include <stdexcept>
#include <string>

// A part of the program kept in a module of its own (a shared object opened
// on first use), so that programs that do not need it start without it.
class ModuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The entry `entry` of the module `file` ("zarquent-ocr.so"), opened once for
// the life of the process: from the module folder beside the program's own
// (its bin folder's ../lib/.../zarquent), else from the installed one. Throws
// ModuleError naming the module, where it was looked for and why it did not
// load. Safe to call from several threads.
void* ModuleEntry(const std::string& file, const char* entry);
