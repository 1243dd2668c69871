#pragma once

#include <filesystem>
#include <string>

struct RemovalSlot;

// A private folder for the work files "1.png" and "temp.bmp": created like
// mkdtemp (mode 0700) as "zarquent-PID-XXXXXX" under $XDG_RUNTIME_DIR, or
// $TMPDIR, or /tmp, and removed with everything in it when the object goes.
// Two running programs never share one, and no file of the user's can be
// replaced by a work file. SIGINT, SIGTERM and SIGHUP remove it too before
// they end the program (unless the program ignores them or handles them
// itself), and the first folder made in a run sweeps away those of earlier
// runs whose process is gone. Throws std::runtime_error when it cannot be
// made, naming the folder it was to be made in.
class WorkFolder {
  public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    RemovalSlot* m_slot = nullptr;
};

// A file, such as the temporary file of a save, that the stopping signals
// remove while the object lives; it removes nothing itself.
class PendingRemoval {
  public:
    explicit PendingRemoval(const std::string& path);
    ~PendingRemoval();
    PendingRemoval(const PendingRemoval&) = delete;
    PendingRemoval& operator=(const PendingRemoval&) = delete;

  private:
    RemovalSlot* m_slot = nullptr;
};

// Removes every live work folder and pending file at once. Safe in a signal
// handler; for handlers of our own that end the program.
void RemoveWorkFilesNow();

// The folder of this running program, made on first use and removed at
// normal exit.
const std::filesystem::path& ProcessWorkFolder();
