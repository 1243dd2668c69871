#pragma once

#include "cli/Destinations.h"
#include "core/SizeMode.h"
#include "core/Types.h"
#include "dewarp/FlattenPage.h"
#include "page/PageFilter.h"
#include "pdf/PdfDocument.h"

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
    // Whether a bent page is flattened (sizes other than corner only).
    DewarpMode dewarp = DewarpMode::Auto;
    PageFilterOptions enhance;      // run on the straightened picture before it is saved
    PdfPageOptions page;            // the page of a PDF output
    // A PDF output gets a text layer read with these OCR models ("chi_sim+eng").
    std::optional<std::string> ocr;
    // The straightened page is turned by quarter turns until its text runs
    // upright, before it is filtered, saved and read.
    bool rotate = false;
};

// One picture to correct: where it comes from and where it goes.
struct PictureTask {
    std::string input;
    std::string output; // empty when the page goes only into a PDF
    // The format of the page's picture inside a PDF, as the extension of a
    // file it would be saved as (".jpg"); empty for the output's own.
    std::string pageFormat;
    // The frame of an input of several (a multi-page TIFF), from 0, and how
    // many the input has.
    std::size_t frame = 0;
    std::size_t frames = 1;
};

// The input as messages name it: with its frame's number, from 1, when it
// has several ("fax.tif, frame 2").
std::string InputName(const PictureTask& task);

class OrientationFinder;
class Recogniser;

// A PDF that each corrected page goes into as well, at its place, the
// recogniser of the worker for the text of PDF pages, and its orientation
// finder for turning pages upright (with PictureSettings::rotate).
struct PageSink {
    PdfDocument* document = nullptr;
    std::size_t order = 0;
    Recogniser* recogniser = nullptr;
    OrientationFinder* orientation = nullptr;
};

struct PictureResult {
    enum class Status { Done, None, Failed };
    Status status = Status::Failed;
    std::optional<QuadF> quad;    // the corners used, source pixels, Quad order
    // How sure the sheet finder was of them (0 to 1); empty for the border
    // search and where nothing was found.
    std::optional<double> confidence;
    std::optional<cv::Size> size; // the saved picture's
    // What the page's flattening went by, and the bend of its edges (0 to 1
    // of a side's length); the bend is empty when no edge was followed.
    FlattenedBy flattened = FlattenedBy::None;
    std::optional<double> bend;
    std::string message;          // empty when done
    double ms = 0;                // wall-clock time of the picture's work
    // The page filter that ran (for Auto the one it chose), its time and
    // the paper's level before and after; empty when none ran.
    std::optional<FilteredPage> filtered;
    double filterMs = 0;
    // What OCR read, for a PDF page with a text layer.
    struct Reading {
        std::size_t words = 0;
        double confidence = 0;
        double ms = 0;
    };
    std::optional<Reading> ocr;
    // The quarter turns clockwise that turned the page upright (0 to 3),
    // where its orientation was looked for.
    std::optional<int> turn;
};

// Corrects one picture on a Corrector and work folder of its own: loads the
// input, finds the outline, straightens the picture onto it, runs the page
// filter and saves it (and adds it to the sink's PDF). An existing output is
// replaced only when `overwrite`. Never throws: whatever goes wrong is the
// result's message, and no output is written then.
PictureResult CorrectPicture(const PictureTask& task, const PictureSettings& settings,
                             bool overwrite, const PageSink& sink = {});

// Where each input of the batch form goes: OUTDIR, the input's base name,
// the suffix, and the format's extension (the input's own when empty). With
// no OUTDIR the pages go only into a PDF, with no output of their own. An
// input of several frames gives a task for each, in their order; the first
// is named as any input, the others with "-2", "-3", ... after the suffix.
std::vector<PictureTask> BatchTasks(const std::vector<std::string>& inputs,
                                    const std::optional<std::filesystem::path>& outDir,
                                    const std::string& suffix, const std::string& format);

// The files of a batch for DestinationProblem: the tasks' inputs and outputs,
// the PDF and the report.
RunFiles BatchFiles(const std::vector<PictureTask>& tasks, const std::optional<std::string>& pdf,
                    const std::optional<std::string>& report);

struct BatchOptions {
    PictureSettings settings;
    bool overwrite = false;
    unsigned workers = 1;
    std::optional<std::string> report; // JSON Lines, one object per picture
    bool reportFilter = false;         // the report says which page filter ran
    std::optional<std::string> pdf;    // every corrected page, in input order
    // The outputs' folder, made when missing once the run is sure to start.
    std::optional<std::filesystem::path> outDir;
    bool terminal = false;             // progress updates one line in place
};

// Runs the tasks on `workers` threads, each picture on its own, with progress
// and a summary on `err`. SIGINT, SIGTERM and SIGHUP stop it after the
// pictures under way: what they write is whole, nothing else is started. The
// status is 0 when every picture was corrected, 3 when some had no outline
// and none failed, 1 when any failed or the report or the PDF could not be
// written, and 128 plus the signal's number when a signal stopped the run (no
// PDF is written then).
int RunBatch(const std::vector<PictureTask>& tasks, const BatchOptions& options, std::ostream& err);
