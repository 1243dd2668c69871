/*
 * Corrects a batch of pictures. BatchTasks turns the inputs into one task per frame with its
 * output name, and BatchFiles lists the files those tasks touch. RunBatch first checks the PDF,
 * the output folder and the report, then runs a pool of threads that take task indices from a
 * shared atomic counter. Each task goes through CorrectPicture, which wraps Correct: load, find
 * the outline by sheet or border, optionally flatten, then SaveToSink. Results land in a vector
 * indexed by task, so the PDF, the report and the summary keep input order whatever order the
 * workers finish in.
 */
#include "cli/Batch.h"

#include "cli/ErrorText.h"
#include "core/Corrector.h"
#include "core/Errors.h"
#include "core/ImageFile.h"
#include "core/Outcome.h"
#include "core/Rounding.h"
#include "core/WorkFolder.h"
#include "detect/AutoCorrect.h"
#include "ocr/GlyphlessFont.h"
#include "document/PageEngines.h"
#include "document/PageOutput.h"
#include "pdf/PageFile.h"
#include "sheet/FindSheet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The status is left at the struct's default, Failed, so only the message needs setting.
PictureResult Failed(std::string message) {
    PictureResult result;
    result.message = std::move(message);
    return result;
}

// Whether there is a file, a link or anything else under the name; a name
// that cannot be looked up is left for the save to tell why.
bool Exists(const std::string& path) {
    // symlink_status does not follow links, so a dangling link counts as existing; a lookup error
    // counts as absent.
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    return !ec && type != fs::file_type::not_found;
}

// Fractional milliseconds, so short steps keep their decimals for the report's one-decimal
// rounding.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the page filter on the straightened picture and saves the page: to
// its own file (unless it goes only into the PDF) and into the sink's PDF.
void SaveToSink(const PictureTask& task, const PictureSettings& settings, const PageSink& sink,
                const cv::Mat& straightened, PictureResult& result) {
    // With no pageFormat the format comes from the output's name: "out/a_x.png" gives ".png". The
    // fifth field tells SavePage whether a PDF also takes the page.
    const PageOutput output{
        settings.enhance,
        settings.page,
        task.pageFormat.empty() ? fs::path(task.output).extension().string() : task.pageFormat,
        task.output,
        sink.document != nullptr,
        sink.recogniser,
        sink.orientation};
    FinishedPage page = SavePage(straightened, output);
    // quarterTurns is set only where orientation was looked for; the size is then re-read from the
    // filtered picture, replacing the one Correct set before saving.
    if (page.quarterTurns) {
        result.turn = *page.quarterTurns;
        result.size = page.filtered.picture.size();
    }
    result.filterMs = page.filterMs;
    if (page.reading) {
        result.ocr = PictureResult::Reading{page.reading->page.WordCount(),
                                            page.reading->page.meanConfidence, page.reading->ms};
    }
    // The page goes in at the task's index, not in finishing order.
    if (sink.document)
        sink.document->AddPage(sink.order, *page.pdfImage, settings.page, page.Words());
    // A page kept as straightened in a picture file of its own and nowhere
    // else is reported as one that no filter ran on.
    const bool plain = settings.enhance.filter == PageFilter::None && !sink.document &&
                       !sink.recogniser && !sink.orientation && !IsPdfName(task.output);
    // The pixels are dropped before the result keeps the filter's details, so results held for the
    // whole run carry no picture data.
    page.filtered.picture.release();
    if (!plain)
        result.filtered = std::move(page.filtered);
}

PictureResult Correct(const PictureTask& task, const PictureSettings& settings, bool overwrite,
                      const PageSink& sink) {
    // Checked before any decoding; an empty output means the page goes only into the PDF and there
    // is no file to clash with.
    if (!overwrite && !task.output.empty() && Exists(task.output))
        return Failed("'" + task.output + "' exists already; --overwrite replaces it");

    // Each picture has its own work folder and Corrector, so concurrent workers share no
    // correction state.
    const WorkFolder folder;
    CollectingView view;
    const Corrector::Options options{settings.workFileRoundTrip, settings.upright};
    Corrector corrector(view, folder.Path(), options);
    // An empty decoded picture or a failed load both give the same message, which names the frame.
    Corrector::DecodedSource decoded = Corrector::DecodeAhead(task.input, options, task.frame);
    if (decoded.picture.empty() || corrector.LoadDecoded(std::move(decoded)) != Outcome::Done)
        return Failed(UnreadableMessage(task.input, task.frame));

    const bool sheet = settings.method == PictureSettings::Method::Sheet;
    const Corrector::OutlineFinder border = BorderFinder();
    std::optional<QuadF> found;
    std::optional<double> confidence;
    // The photo as the finder reduced it, which following the page's edges
    // takes too.
    std::optional<SheetPicture> reduced;
    // The finder is captured by reference so that the outline, confidence and reduced photo it
    // finds outlive CorrectOutline. It also hands the outline back to the corrector. If the photo
    // cannot be reduced, the sheet search yields nothing.
    const auto remember = [&](const cv::Mat& source, const fs::path& workFolder) {
        if (sheet) {
            reduced = SheetSearchPicture(source);
            const std::optional<FoundSheet> located =
                reduced ? LocateSheet(*reduced) : std::nullopt;
            found = located ? std::optional(located->outline) : std::nullopt;
            confidence = located ? std::optional(located->confidence) : std::nullopt;
        } else {
            found = border(source, workFolder);
        }
        return found;
    };
    // The second argument is the outcome to report when the finder returns nothing. Those two
    // outcomes mean status None rather than a failure; any other outcome but Done fails the
    // picture.
    const Outcome outcome = corrector.CorrectOutline(
        remember, sheet ? Outcome::NoSheet : Outcome::NoBorder, settings.size);
    PictureResult result;
    switch (outcome) {
    case Outcome::Done:
        break;
    case Outcome::NoBorder:
    case Outcome::NoSheet:
        result.status = PictureResult::Status::None;
        result.message = OutcomeText(outcome);
        return result;
    default:
        return Failed(OutcomeText(outcome));
    }

    // Reached only on Done, where found holds the outline. A corner at (101.7, 48.2) becomes (102,
    // 48).
    if (settings.size.kind == SizeMode::Kind::Corner) {
        // The corner mode straightens onto whole pixels.
        for (PointF& corner : found->corners)
            corner = {double(Round(corner.x)), double(Round(corner.y))};
    }
    // When flattening gives no picture, the current image from the plain transform stays. The bend
    // is recorded only when positive, so zero reads as not measured.
    if (settings.dewarp != DewarpMode::Off && settings.size.kind != SizeMode::Kind::Corner) {
        // A bent page is flattened instead of straightened by its corners; a
        // flat one keeps the plain transform's result.
        const FlatPage flat =
            FlattenPage(corrector.Source(), *found, corrector.CurrentImage().size(),
                        settings.size.kind == SizeMode::Kind::True, settings.dewarp,
                        reduced ? &*reduced : nullptr);
        if (!flat.picture.empty())
            corrector.RestoreCurrent(flat.picture, true);
        result.flattened = flat.by;
        if (flat.bend > 0)
            result.bend = flat.bend;
    }
    // Set before saving, since SaveToSink replaces it when the page was turned.
    result.size = corrector.CurrentImage().size();
    SaveToSink(task, settings, sink, corrector.CurrentImage(), result);
    result.status = PictureResult::Status::Done;
    result.quad = found;
    result.confidence = confidence;
    return result;
}

// Set by the stopping signals; the workers look at it between pictures.
volatile std::sig_atomic_t g_stopSignal = 0;

// The first signal only records its number. A second one removes the work files, restores the
// default action and raises the signal again, so the process ends by that signal.
extern "C" void OnStopSignal(int signal) {
    if (g_stopSignal) {
        // A second signal: the user will not wait.
        RemoveWorkFilesNow();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    g_stopSignal = signal;
}

// Catches the stopping signals for as long as it lives. A second one ends
// the program at once, leaving no work file and no half-written output.
class StopSignals {
  public:
    // Clearing the flag keeps a signal from an earlier run from stopping this one. The zeroed
    // action has no flags, and each previous handler is saved at the index of its signal.
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(Signals); ++k)
            sigaction(Signals[k], &action, &m_previous[k]);
    }
    // Restores the handlers that were there before, by the same index as they were saved.
    ~StopSignals() {
        for (std::size_t k = 0; k < std::size(Signals); ++k)
            sigaction(Signals[k], &m_previous[k], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The number of the first stopping signal, or 0 while none has come.
    static int Received() { return g_stopSignal; }

  private:
    // m_previous runs parallel to this array.
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(Signals)]{};
};

// Negative times show as 0:00; 125.6 seconds rounds to 126 and prints "2:06".
std::string Minutes(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// The return after the switch covers values outside the enum.
const char* StatusWord(PictureResult::Status status) {
    switch (status) {
    case PictureResult::Status::Done:
        return "done";
    case PictureResult::Status::None:
        return "none";
    case PictureResult::Status::Failed:
        return "failed";
    }
    return "failed";
}

// Progress on standard error: one line updated in place on a terminal, one
// line per finished picture elsewhere.
class Progress {
  public:
    Progress(std::ostream& err, std::size_t total, bool terminal)
        : m_err(err), m_total(total), m_terminal(terminal), m_start(Clock::now()) {}

    // Workers call this concurrently; the mutex serialises both the count and the stream. The
    // estimate scales the mean time so far: 30 s after 3 of 10 gives 70 s left, shown "1:10".
    // "\r\033[K" returns to the line's start and clears it.
    void Finished(const PictureTask& task, const PictureResult& result) {
        const std::lock_guard lock(m_mutex);
        ++m_done;
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        const std::string count = std::to_string(m_done) + "/" + std::to_string(m_total);
        if (m_terminal) {
            const double left = elapsed / double(m_done) * double(m_total - m_done);
            m_err << "\r\033[K" << count << ' ' << InputName(task) << "  " << Minutes(elapsed)
                  << " elapsed, " << Minutes(left) << " left" << std::flush;
            return;
        }
        m_err << count << ' ' << StatusWord(result.status) << ' ' << InputName(task);
        if (result.status == PictureResult::Status::Done)
            m_err << " -> " << (task.output.empty() ? "PDF" : task.output);
        else
            m_err << ": " << result.message;
        m_err << '\n' << std::flush;
    }

    // Ends the line updated in place. It takes no lock, so it must be called only after the
    // workers have finished.
    void End() {
        if (m_terminal && m_done > 0)
            m_err << '\n';
    }

  private:
    std::ostream& m_err;
    const std::size_t m_total;
    const bool m_terminal;
    const Clock::time_point m_start;
    std::mutex m_mutex;
    // Guarded by m_mutex.
    std::size_t m_done = 0;
};

// A level on the report: one decimal, or null when it was not measured.
nlohmann::json Level(const std::optional<double>& level) {
    // 0.456 gives round(4.56) / 10 = 0.5.
    return level ? nlohmann::json(std::round(*level * 10) / 10) : nlohmann::json(nullptr);
}

// The input, output, status, quad, size, message and ms keys always appear, and the others depend
// only on the options, so every line of a run has the same keys. The quad is flat, as x0, y0
// through x3, y3.
nlohmann::json ReportLine(const PictureTask& task, const PictureResult& result,
                          const BatchOptions& options, std::optional<std::size_t> pdfPage) {
    nlohmann::json line;
    line["input"] = task.input;
    if (task.frames > 1)
        line["frame"] = task.frame + 1;
    line["output"] = task.output.empty() ? nlohmann::json(nullptr) : nlohmann::json(task.output);
    line["status"] = StatusWord(result.status);
    line["quad"] = nullptr;
    if (result.quad) {
        nlohmann::json numbers = nlohmann::json::array();
        for (const PointF& corner : result.quad->corners) {
            numbers.push_back(corner.x);
            numbers.push_back(corner.y);
        }
        line["quad"] = numbers;
    }
    if (options.settings.method == PictureSettings::Method::Sheet)
        line["confidence"] = result.confidence
                                 ? nlohmann::json(std::round(*result.confidence * 100) / 100)
                                 : nlohmann::json(nullptr);
    line["size"] = nullptr;
    if (result.size)
        line["size"] = {result.size->width, result.size->height};
    if (options.settings.dewarp != DewarpMode::Off) {
        line["dewarp"] = FlattenedByName(result.flattened);
        // The bend becomes a percentage with two decimals: 0.01234 becomes 123.4, rounds to 123,
        // and is written as 1.23.
        line["bend"] = result.bend ? nlohmann::json(std::round(*result.bend * 10000) / 100)
                                   : nlohmann::json(nullptr);
    }
    line["message"] = result.message;
    line["ms"] = std::round(result.ms * 10) / 10;
    if (options.reportFilter) {
        const bool ran = result.filtered.has_value();
        line["filter"] = ran ? nlohmann::json(PageFilterName(result.filtered->applied))
                             : nlohmann::json(nullptr);
        line["filter_ms"] =
            ran ? nlohmann::json(std::round(result.filterMs * 10) / 10) : nlohmann::json(nullptr);
        line["paper_before"] = Level(ran ? result.filtered->paperBefore : std::nullopt);
        line["paper_after"] = Level(ran ? result.filtered->paperAfter : std::nullopt);
    }
    if (options.pdf)
        line["pdf_page"] = pdfPage ? nlohmann::json(*pdfPage) : nlohmann::json(nullptr);
    if (options.settings.rotate)
        line["turn"] = result.turn ? nlohmann::json(*result.turn * 90) : nlohmann::json(nullptr);
    if (options.settings.ocr) {
        const auto& ocr = result.ocr;
        line["ocr_words"] = ocr ? nlohmann::json(ocr->words) : nlohmann::json(nullptr);
        line["ocr_confidence"] =
            ocr ? nlohmann::json(std::round(ocr->confidence * 10) / 10) : nlohmann::json(nullptr);
        line["ocr_ms"] =
            ocr ? nlohmann::json(std::round(ocr->ms * 10) / 10) : nlohmann::json(nullptr);
    }
    return line;
}

// Counts as corrected everything neither None nor Failed, then names the inputs in each of those
// two groups on a line of its own.
void Summarise(std::ostream& err, const std::vector<PictureTask>& tasks,
               const std::vector<PictureResult>& results) {
    std::vector<std::string> none;
    std::vector<std::string> failed;
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        if (results[k].status == PictureResult::Status::None)
            none.push_back(InputName(tasks[k]));
        else if (results[k].status == PictureResult::Status::Failed)
            failed.push_back(InputName(tasks[k]));
    }
    err << "corrected " << tasks.size() - none.size() - failed.size() << ", no outline found "
        << none.size() << ", failed " << failed.size() << '\n';
    const auto list = [&](const char* what, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        err << what << ':';
        for (const std::string& name : names)
            err << ' ' << name;
        err << '\n';
    };
    list("no outline found", none);
    list("failed", failed);
}

} // namespace

// A single-frame input is named by its path alone; frames are numbered from 1.
std::string InputName(const PictureTask& task) {
    if (task.frames < 2)
        return task.input;
    return task.input + ", frame " + std::to_string(task.frame + 1);
}

// The time covers failed attempts too, and any exception thrown becomes the result's message.
PictureResult CorrectPicture(const PictureTask& task, const PictureSettings& settings,
                             bool overwrite, const PageSink& sink) {
    const Clock::time_point start = Clock::now();
    PictureResult result;
    try {
        result = Correct(task, settings, overwrite, sink);
    } catch (const std::exception& error) {
        result = Failed(ErrorText(error));
    }
    result.ms = MillisecondsSince(start);
    return result;
}

// "jpg" and ".jpg" both become ".jpg"; an empty format keeps each input's own extension. An input
// for which FrameCount gives 0 yields no task.
std::vector<PictureTask> BatchTasks(const std::vector<std::string>& inputs,
                                    const std::optional<fs::path>& outDir,
                                    const std::string& suffix, const std::string& format) {
    const std::string extension =
        format.empty() || format.front() == '.' ? format : std::string(".") + format;
    std::vector<PictureTask> tasks;
    for (const std::string& input : inputs) {
        const fs::path name = fs::path(input).filename();
        const std::string kept = extension.empty() ? name.extension().string() : extension;
        // A page saved as a PDF of its own is stored inside it as the input's
        // format would store it.
        const std::string pageFormat = IsPdfName("page" + kept) ? name.extension().string() : kept;
        const std::size_t frames = FrameCount(input);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // With OUTDIR "out" and suffix "_x", the second frame of "scan.tif" goes to
            // "out/scan_x-2.tif".
            const std::string number = frame ? "-" + std::to_string(frame + 1) : "";
            tasks.push_back(
                {input,
                 outDir ? (*outDir / (name.stem().string() + suffix + number + kept)).string() : "",
                 pageFormat, frame, frames});
        }
    }
    return tasks;
}

// The PDF comes first, with no input beside it. An input of several frames is listed once for each
// of its tasks.
RunFiles BatchFiles(const std::vector<PictureTask>& tasks, const std::optional<std::string>& pdf,
                    const std::optional<std::string>& report) {
    RunFiles files;
    files.report = report;
    if (pdf)
        files.outputs.push_back({*pdf, "the PDF", ""});
    for (const PictureTask& task : tasks) {
        files.inputs.push_back(task.input);
        if (!task.output.empty())
            files.outputs.push_back({task.output, "the output", task.input});
    }
    return files;
}

// The checks run in order: an existing PDF, the output folder, the PDF document, then the report.
// Any refusal returns 1 before a picture is touched.
int RunBatch(const std::vector<PictureTask>& tasks, const BatchOptions& options,
             std::ostream& err) {
    if (options.pdf && !options.overwrite && Exists(*options.pdf)) {
        err << "zarquent-cli: '" << *options.pdf
            << "' exists already; --overwrite replaces it; nothing was done\n";
        return 1;
    }
    bool madeOutDir = false;
    if (options.outDir) {
        std::error_code ec;
        // Returns true only when a folder was made here, so only such a folder is removed if the
        // PDF cannot be started.
        madeOutDir = fs::create_directories(*options.outDir, ec);
        if (ec) {
            err << "zarquent-cli: cannot make the folder '" << options.outDir->string()
                << "': " << ec.message() << '\n';
            return 1;
        }
    }
    std::optional<PdfDocument> document;
    if (options.pdf) {
        try {
            // The font is passed only when OCR is set; otherwise the vector is empty.
            document.emplace(*options.pdf, options.settings.ocr ? GlyphlessFont()
                                                                : std::vector<unsigned char>{});
        } catch (const std::exception& e) {
            err << "zarquent-cli: " << ErrorText(e) << '\n';
            if (madeOutDir) {
                std::error_code ignored;
                fs::remove(*options.outDir, ignored);
            }
            return 1;
        }
    }
    // The report is opened once the run is sure to start, so that a refused
    // run leaves an earlier report as it was.
    std::ofstream report;
    if (options.report) {
        // Truncation happens here, which is why the report is opened last.
        report.open(*options.report, std::ios::binary | std::ios::trunc);
        if (!report) {
            err << "zarquent-cli: cannot write the report '" << *options.report << "'\n";
            return 1;
        }
    }

    // No more workers than pictures; with OCR, whose engine each worker
    // holds (see the README for its memory), no more than the cores either.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 8 requested with 3 tasks gives 3 workers; with OCR, 4 cores and 20 tasks, 8 requested gives
    // 4. With no tasks the minimum is 0 and the outer max raises it to 1.
    const unsigned workers =
        std::max(1u, std::min({options.workers, static_cast<unsigned>(tasks.size()),
                               options.settings.ocr ? cores : options.workers}));
    // Each worker's picture work runs on the image library's threads too; with
    // several workers these share the cores instead of each taking them all.
    const int libraryThreads = cv::getNumThreads();
    if (workers > 1)
        cv::setNumThreads(std::max(1, int(std::thread::hardware_concurrency() / workers)));

    // A picture that no worker takes before a stop keeps this result.
    std::vector<PictureResult> results(tasks.size(), Failed("not started: the run was stopped"));
    Progress progress(err, tasks.size(), options.terminal);
    {
        // The pool is declared after this, so its threads are joined when the block ends, before
        // the handlers are restored.
        const StopSignals signals;
        // Each increment claims one index, so every task is taken by exactly one worker.
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            // One engine for each worker, started before its first page.
            PageEngines engines;
            std::string engineFailed;
            try {
                engines = PageEngines(options.settings.ocr, options.settings.rotate);
            } catch (const std::exception& e) {
                engineFailed = ErrorText(e);
            }
            for (;;) {
                if (StopSignals::Received())
                    return;
                const std::size_t k = next++;
                if (k >= tasks.size())
                    return;
                const PageSink sink{document ? &*document : nullptr, k, engines.Reader(),
                                    engines.Orientation()};
                // Once the PDF cannot be written, a page meant only for it
                // is not worked on.
                const std::optional<FileError> pdfFailed =
                    document && tasks[k].output.empty() ? document->Failure() : std::nullopt;
                // Each element is written only by the worker that claimed its index, so the vector
                // needs no lock.
                if (!engineFailed.empty())
                    results[k] = Failed(engineFailed);
                else if (pdfFailed)
                    results[k] = Failed(ErrorText(*pdfFailed));
                else
                    results[k] =
                        CorrectPicture(tasks[k], options.settings, options.overwrite, sink);
                progress.Finished(tasks[k], results[k]);
            }
        };
        // Starts workers minus one threads; the calling thread is the last worker.
        std::vector<std::jthread> pool;
        for (unsigned w = 1; w < workers; ++w)
            pool.emplace_back(work);
        work();
    }
    progress.End();
    cv::setNumThreads(libraryThreads);

    // Read after the handlers are restored; the flag keeps its value.
    const int stoppedBy = StopSignals::Received();
    // The PDF's pages are the corrected pictures in input order; a stopped
    // run writes none, as it leaves nothing unfinished.
    bool pdfFailed = false;
    // An empty document with no failure recorded is reported and left unwritten. One with a
    // recorded failure still goes to Finish, and what it throws is reported.
    if (document && !stoppedBy) {
        try {
            if (document->PageCount() == 0 && !document->Failure())
                err << "zarquent-cli: no picture was corrected, so '" << *options.pdf
                    << "' was not written\n";
            else
                document->Finish();
        } catch (const std::exception& e) {
            err << "zarquent-cli: " << ErrorText(e) << '\n';
            pdfFailed = true;
        }
    }
    // The report is written after the PDF so that pdf_page is known. Done, None, Done in input
    // order get pages 1, null, 2, matching the PDF's order by task index.
    if (report) {
        std::size_t pdfPage = 0;
        for (std::size_t k = 0; k < tasks.size(); ++k) {
            const bool inPdf = document && !stoppedBy && !pdfFailed &&
                               results[k].status == PictureResult::Status::Done;
            report << ReportLine(tasks[k], results[k], options,
                                 inPdf ? std::optional<std::size_t>(++pdfPage) : std::nullopt)
                          .dump()
                   << '\n';
        }
        // Flushed so that a failed write shows in the stream's state, which the check below reads.
        report.flush();
    }
    Summarise(err, tasks, results);
    // A signal outranks everything else: SIGINT, number 2, exits with 130. Next come the PDF, the
    // report and any failed picture, each giving 1, then any None giving 3.
    if (stoppedBy)
        return 128 + stoppedBy;
    if (pdfFailed)
        return 1;
    if (options.report && !report) {
        err << "zarquent-cli: cannot write the report '" << *options.report << "'\n";
        return 1;
    }

    bool none = false;
    for (const PictureResult& result : results) {
        if (result.status == PictureResult::Status::Failed)
            return 1;
        none = none || result.status == PictureResult::Status::None;
    }
    return none ? 3 : 0;
}
