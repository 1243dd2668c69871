#pragma once

#include "core/SizeMode.h"
#include "core/Types.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

// How one picture of `scan` or `auto` is found, straightened and kept.
struct PictureSettings {
    enum class Method { Border, Sheet };
    Method method = Method::Sheet;
    SizeMode size;
    bool upright = true;            // turned as the photo's EXIF orientation says
    bool workFileRoundTrip = false; // results through "1.png", as the window's
};

// One picture to correct: where it comes from and where it goes.
struct PictureTask {
    std::string input;
    std::string output;
};

struct PictureResult {
    enum class Status { Done, None, Failed };
    Status status = Status::Failed;
    std::optional<QuadF> quad;    // the corners used, source pixels, Quad order
    std::optional<cv::Size> size; // the saved picture's
    std::string message;          // empty when done
    double ms = 0;                // wall-clock time of the picture's work
};

// Corrects one picture on a Corrector and work folder of its own: loads the
// input, finds the outline, straightens the picture onto it and saves it. An
// existing output is replaced only when `overwrite`. Never throws: whatever
// goes wrong is the result's message, and no output is written then.
PictureResult CorrectPicture(const PictureTask& task, const PictureSettings& settings,
                             bool overwrite);

// Where each input of the batch form goes: OUTDIR, the input's base name,
// the suffix, and the format's extension (the input's own when empty).
std::vector<PictureTask> BatchTasks(const std::vector<std::string>& inputs,
                                    const std::filesystem::path& outDir, const std::string& suffix,
                                    const std::string& format);

// Why the tasks cannot run together: an output that is one of the inputs, or
// two inputs that would write the same output. Empty when they can.
std::optional<std::string> TaskCollision(const std::vector<PictureTask>& tasks);

struct BatchOptions {
    PictureSettings settings;
    bool overwrite = false;
    unsigned workers = 1;
    std::optional<std::string> report; // JSON Lines, one object per picture
    bool terminal = false;             // progress updates one line in place
};

// Runs the tasks on `workers` threads, each picture on its own, with progress
// and a summary on `err`. SIGINT, SIGTERM and SIGHUP stop it after the
// pictures under way: what they write is whole, nothing else is started. The
// status is 0 when every picture was corrected, 3 when some had no outline
// and none failed, 1 when any failed or the report could not be written, and
// 128 plus the signal's number when a signal stopped the run.
int RunBatch(const std::vector<PictureTask>& tasks, const BatchOptions& options, std::ostream& err);
