#pragma once

#include <filesystem>

// A private folder for the work files "1.png" and "temp.bmp": created like
// mkdtemp (mode 0700) under $XDG_RUNTIME_DIR, or the temp directory when that
// is unset or unusable, and removed with everything in it when the object
// goes. Two running programs never share one, and no file of the user's can
// be replaced by a work file. Throws std::runtime_error when it cannot be made.
class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// The folder of this running program, made on first use and removed at
// normal exit.
const std::filesystem::path& ProcessWorkFolder();
