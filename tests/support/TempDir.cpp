/*
 * Makes a fresh folder with mkdtemp, which replaces the six X's with a unique name. It removes the
 * folder recursively on destruction, and ignores errors so the destructor never throws.
 */
#include "tests/support/TempDir.h"

#include <stdexcept>

#include <stdlib.h>

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zarquent-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
