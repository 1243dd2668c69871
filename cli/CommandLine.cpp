/*
 * Turns the command-line words into one of seven commands (order, manual, rectify, detect, auto,
 * scan, text) and runs it, writing results to `out` and messages to `err`. RunCommandLine answers
 * --help and --version first. Then Split sorts the words into an Arguments record, and
 * CheckOptionsBelong rejects options that the named command does not take. Each command function
 * then parses its own option text into settings before it loads or writes anything. Every check
 * throws UsageError, which RunCommandLine turns into exit status ExitUsage with a hint to try
 * --help; any other exception becomes ExitFailed.
 */
#include "cli/CommandLine.h"

#include "cli/Batch.h"
#include "cli/ErrorText.h"

#include "detect/AutoCorrect.h"
#include "core/Corrector.h"
#include "detect/DetectBorder.h"
#include "core/FloatText.h"
#include "core/ImageFile.h"
#include "core/OrderCorners.h"
#include "core/PictureHeader.h"
#include "core/SizeMode.h"
#include "dewarp/FlattenPage.h"
#include "document/PageEngines.h"
#include "document/PageOutput.h"
#include "core/WorkFolder.h"
#include "ocr/OcrLanguages.h"
#include "ocr/OrientationFinder.h"
#include "ocr/Recogniser.h"
#include "page/PageFilter.h"
#include "pdf/PageFile.h"
#include "pdf/PdfDocument.h"
#include "sheet/FindSheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace {

// The name at the start of every message on err and in every usage line, and the name --version
// prints.
constexpr const char* Program = "zarquent-cli";

// Printed unchanged for -h or --help. Its option list matches what Split accepts and what
// CheckOptionsBelong allows for each command, but nothing here derives one from the other.
constexpr const char* Help = R"(Usage: zarquent-cli COMMAND [ARGUMENTS]
Straightens a photograph of a flat rectangular subject taken at an angle.

Commands:
  order X1 Y1 X2 Y2 X3 Y3 X4 Y4
      Print the four points in corner order (top-left, top-right,
      bottom-right, bottom-left) as "x y x y x y x y".
  manual [--zoom PERCENT] INPUT OUTPUT X1 Y1 X2 Y2 X3 Y3 X4 Y4
      Straighten INPUT onto the four corners clicked at display points
      (Xi, Yi) while the picture was shown at PERCENT (default 100), and
      save the result as OUTPUT; its extension chooses the format.
  rectify [--size corner|edges|true|WxH] [--order] [--dewarp on|off]
          INPUT OUTPUT X1 Y1 ... X4 Y4
      Straighten INPUT onto the corners (Xi, Yi), given in picture pixels
      (decimals with '.') as top-left, top-right, bottom-right, bottom-left,
      or in any order with --order, and save the result as OUTPUT. The size
      of the result: true (the default) the subject's real proportions, its
      longer side as long as in the picture; edges the longer of the top and
      bottom sides by the longer of the left and right sides; corner from the
      picture's origin to the bottom-right corner, as manual does; WxH
      exactly W by H pixels (at most 65535 a side, 250 million in all).
      --dewarp on flattens a bent page between the corners (default off).
  detect [--method border|sheet] INPUT
      Look for the subject's outline and print its corners (top-left,
      top-right, bottom-right, bottom-left) as "x y x y x y x y". border
      (the default) looks for a dark rectangular border and gives whole
      pixels; sheet looks for the edge of a sheet of paper in a photograph
      and gives up to two decimals.
  auto [--method border|sheet] [--size MODE] INPUT OUTPUT
      Straighten INPUT onto the border that detect finds and save the result
      as OUTPUT; --method and --size as for detect and rectify, by default
      the border and the corner size, as the window's automatic correction.
  scan [--method border|sheet] [--size MODE] [--dewarp auto|on|off] INPUT OUTPUT
      Find the sheet in the photograph INPUT (--method sheet by default),
      straighten it to its true proportions (--size true by default), turn it
      upright as the photo's EXIF orientation says and save it as OUTPUT.
      --dewarp: auto (the default) flattens a page whose edges are bent and
      leaves a flat one to the plain perspective transform; on flattens
      every page whose edges it can follow; off never flattens.

Batch form of scan and auto:
  scan|auto [OPTIONS] -o OUTDIR INPUT...
  scan|auto [OPTIONS] [-o OUTDIR] --pdf FILE INPUT...
      Correct every INPUT into OUTDIR (made when missing) under its own base
      name, and with --pdf put every page that was corrected into one PDF, in
      the order of the inputs (with -o left out, into the PDF only). A file
      written (an output, the PDF, the report) that would be an input or
      another file written, or that no file can be, is refused before any
      work starts. Each frame of a multi-page TIFF is a picture of its own
      (NAME.EXT, NAME-2.EXT, ...).
  --suffix TEXT       added to each base name (default none)
  --format EXT        the outputs' format (default: each input's own); pdf
                      makes a PDF of each page
  --overwrite         replace existing outputs and the PDF; otherwise such a
                      picture fails and the others go on (an existing PDF
                      stops the run before it starts)
  -j, --jobs N        pictures corrected at once (default: the cores)
  --report FILE       one JSON object per picture, in input order

The page (rectify, scan and auto, single and batch forms):
  --enhance FILTER    what the straightened page is made into before it is
                      saved: none (the default) as straightened; whiten the
                      paper even white, the colours kept; grey the same in
                      grey; bw black ink on white, coloured marks kept in
                      colour; auto whiten for a page with colour, else grey
  --despeckle         with --enhance bw: remove specks of ink
  --rotate auto|off   auto (the default with --ocr): turn the page by quarter
                      turns until its text runs upright, before it is saved
                      or read; a page without text stays as it is
PDF output (an OUTPUT ending in .pdf, --format pdf or --pdf FILE):
  --page SIZE         true (the default): the picture's own size at --dpi;
                      a4 or letter: the picture fitted into that paper,
                      centred, the paper turned its way; auto: A4 or Letter
                      where the page's proportions are within 1.5% of
                      theirs, else true
  --dpi N             dots per inch of the picture (default 300). One photo
                      carries no absolute scale, so a true page size is only
                      as right as --dpi.
      A page saved as JPEG goes into the PDF as the same JPEG bytes, a page
      of --enhance bw without colour as a 1-bit picture, others lossless.
  --ocr[=LANGS]       give each PDF page an invisible text layer, so that its
                      text can be searched and copied, read with the OCR
                      models LANGS as Tesseract names them (default
                      chi_sim+eng); the page picture stays the same bytes

Text of a straightened picture:
  text [--ocr=LANGS] [--dpi N] [--rotate auto|off] INPUT
      Print what OCR reads on INPUT (default chi_sim+eng at 300 dpi), turned
      upright by its text unless --rotate off.

Options:
  -h, --help      show this help and exit
      --version   show the version and exit

Settings:
  ZARQUENT_MAX_PIXELS  the largest picture decoded, in pixels (250000000)

Negative numbers are coordinates, not options; "--" ends the options. An
option given twice is a usage error.
Exit status: 0 success (every picture corrected), 1 the work failed (for a
batch: any picture failed), 2 usage error, 3 no border or no sheet found (for
a batch: some pictures had none and none failed).
)";

// The exit status of a command that ended with `outcome`.
int ExitStatus(Outcome outcome) {
    // Only Done, NoBorder and NoSheet have statuses of their own; every other outcome counts as
    // failed work. The cases are listed without a default, so a compiler can warn when an
    // enumerator is left out.
    switch (outcome) {
    case Outcome::Done:
        return ExitSuccess;
    case Outcome::NoBorder:
        return ExitNoBorder;
    case Outcome::NoSheet:
        return ExitNoSheet;
    case Outcome::NothingToCorrect:
    case Outcome::NothingToSave:
    case Outcome::NotAPicture:
    case Outcome::SourceUnreadable:
    case Outcome::CornerInvalid:
    case Outcome::QuadInvalid:
    case Outcome::CornersDegenerate:
    case Outcome::TooWide:
    case Outcome::SizeTooLarge:
    case Outcome::WorkFileFailed:
        return ExitFailed;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it counts as failure.
    return ExitFailed;
}

// Says on `err` why a command that did not end in Done declined, in the
// command line's words, and gives its exit status.
int Ended(Outcome outcome, std::ostream& err) {
    // Done prints nothing. Any other outcome puts its text on err after the program name, and the
    // status is then mapped as ExitStatus does.
    if (outcome != Outcome::Done)
        err << Program << ": " << OutcomeText(outcome) << '\n';
    return ExitStatus(outcome);
}

// Thrown for anything the user typed wrong. RunCommandLine catches it separately from other
// exceptions to give ExitUsage and the --help hint.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// from_chars reads base 10 with an optional leading minus, and no plus sign or spaces. ptr != end
// rejects trailing text, and ec rejects values outside int32. For example, "-5" gives -5, while
// "5.0" stops at the '.' and is refused.
std::int32_t ParseInt(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        throw UsageError("'" + text + "' is not a whole number of pixels");
    }
    return value;
}

// A corner coordinate in pixels: decimals with '.', whatever the locale; no
// infinities and no NaN.
double ParseCoordinate(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars for double ignores the global locale and accepts fixed and scientific forms, so
    // "1e3" is 1000. It also parses "inf" and "nan", which the isfinite test then refuses.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        throw UsageError("'" + text + "' is not a coordinate in pixels");
    }
    return value;
}

// Lets negative coordinates such as "-12" or "-.5" pass as positional words instead of being taken
// as unknown options. A lone "-" fails the size test, and "-j4" is not a number because 'j'
// follows the dash.
bool LooksLikeNumber(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

// The command's words split into options and positional arguments.
struct Arguments {
    // The first non-option word wherever it stands among the options; empty when none was given.
    std::string command;
    // Every later non-option word, in order: inputs, outputs and coordinates alike.
    std::vector<std::string> positional;
    // Option values stay as text here; each command parses the ones it takes.
    std::optional<std::string> zoom;
    std::optional<std::string> method;
    std::optional<std::string> size;
    bool order = false;
    // The batch form of scan and auto.
    std::optional<std::string> outDir;
    std::optional<std::string> suffix;
    std::optional<std::string> format;
    // Filled by "-jN", "-j N", "-j=N"-style joined text, "--jobs N" and "--jobs=N", all sharing
    // this one field.
    std::optional<std::string> jobs;
    std::optional<std::string> report;
    bool overwrite = false;
    // What becomes of the straightened page.
    std::optional<std::string> dewarp;
    std::optional<std::string> enhance;
    bool despeckle = false;
    std::optional<std::string> pdf;
    std::optional<std::string> page;
    std::optional<std::string> dpi;
    std::optional<std::string> ocr; // the OCR models, "chi_sim+eng" for a bare --ocr
    std::optional<std::string> rotate;
};

// An option is given once: the second of two would otherwise win silently.
// Only the inputs add up.
void Once(bool given, const std::string& name) {
    if (given)
        throw UsageError(name + " is given twice");
}

// Sets a flag that takes no value, once.
void SetFlag(bool& flag, const std::string& name) {
    Once(flag, name);
    flag = true;
}

// Takes the option `name` with its value, written "--name VALUE" or
// "--name=VALUE", when args[k] is it, and leaves k at its last word.
bool TakeValue(const std::vector<std::string>& args, std::size_t& k, const std::string& name,
               const char* needs, std::optional<std::string>& value) {
    // Matches only the exact name, or the name followed by '=', so "--zoomx" is not "--zoom". The
    // separate form takes args[k+1] even when that word starts with '-', so "--suffix -a" gives
    // the suffix "-a".
    const std::string& arg = args[k];
    if (arg == name) {
        // Given as the last word, the option has nothing after it to take.
        if (k + 1 == args.size())
            throw UsageError(name + " needs " + needs);
        Once(value.has_value(), name);
        value = args[++k];
        return true;
    }
    // rfind(..., 0) == 0 is a prefix test. The value after '=' may be empty; for example,
    // "--suffix=" gives an empty suffix.
    if (arg.rfind(name + "=", 0) == 0) {
        Once(value.has_value(), name);
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Walks the words once from left to right, so options may come before or after the command. For
// example, "--order rectify in out 1 2 ..." sets order and makes "rectify" the command.
Arguments Split(const std::vector<std::string>& args) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // A word is positional when options have ended, when it is empty or does not start with
        // '-', when it is "-" itself, or when it looks like a negative number. So "-3" is a
        // coordinate, while "-x" is tried as an option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksLikeNumber(arg)) {
            if (parsed.command.empty())
                parsed.command = arg;
            else
                parsed.positional.push_back(arg);
        } else if (arg == "--") {
            // After "--", every word, even "--help", is positional. RunCommandLine's help scan
            // stops at the same word.
            optionsEnded = true;
        } else if (arg == "--order") {
            SetFlag(parsed.order, arg);
        } else if (arg == "--overwrite") {
            SetFlag(parsed.overwrite, arg);
        } else if (arg == "--despeckle") {
            SetFlag(parsed.despeckle, arg);
        } else if (arg == "--ocr") {
            // A bare --ocr takes no following word, unlike the value options. So "--ocr eng" makes
            // "eng" a positional word, and other models must be given as "--ocr=eng".
            Once(parsed.ocr.has_value(), "--ocr");
            parsed.ocr = DefaultOcrLanguages;
        } else if (arg.rfind("--ocr=", 0) == 0) {
            Once(parsed.ocr.has_value(), "--ocr");
            parsed.ocr = arg.substr(6);
        } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {
            Once(parsed.jobs.has_value(), "-j");
            parsed.jobs = arg.substr(2);
        } else if (!TakeValue(args, k, "--zoom", "a PERCENT", parsed.zoom) &&
                   !TakeValue(args, k, "--method", "border or sheet", parsed.method) &&
                   !TakeValue(args, k, "--size", "corner, edges, true or WxH", parsed.size) &&
                   !TakeValue(args, k, "-o", "an OUTDIR", parsed.outDir) &&
                   !TakeValue(args, k, "--output-dir", "an OUTDIR", parsed.outDir) &&
                   !TakeValue(args, k, "--suffix", "a TEXT", parsed.suffix) &&
                   !TakeValue(args, k, "--format", "an EXT", parsed.format) &&
                   !TakeValue(args, k, "-j", "a number of jobs", parsed.jobs) &&
                   !TakeValue(args, k, "--jobs", "a number of jobs", parsed.jobs) &&
                   !TakeValue(args, k, "--report", "a FILE", parsed.report) &&
                   !TakeValue(args, k, "--dewarp", "auto, on or off", parsed.dewarp) &&
                   !TakeValue(args, k, "--enhance", "none, whiten, grey, bw or auto",
                              parsed.enhance) &&
                   !TakeValue(args, k, "--pdf", "a FILE", parsed.pdf) &&
                   !TakeValue(args, k, "--page", "true, a4, letter or auto", parsed.page) &&
                   !TakeValue(args, k, "--dpi", "a number of dots per inch", parsed.dpi) &&
                   !TakeValue(args, k, "--rotate", "auto or off", parsed.rotate)) {
            // Each TakeValue tries one name, and the && chain stops at the first match, with k
            // moved past any separate value. If no name matches, the word is an unknown option.
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    return parsed;
}

// Checks only how many positional words follow the command; their contents are parsed later. The
// usage shape given becomes the message.
void Expect(const Arguments& a, std::size_t count, const char* shape) {
    if (a.positional.size() != count)
        throw UsageError(std::string("usage: ") + Program + " " + shape);
}

// Reads four x y pairs starting at words[first]. Callers have already checked the count with
// Expect, so indexes up to first + 7 exist. Each value must be a whole int32.
std::array<TPoint, 4> Points(const std::vector<std::string>& words, std::size_t first) {
    std::array<TPoint, 4> points;
    for (std::size_t k = 0; k < 4; ++k) {
        points[k] = {ParseInt(words[first + 2 * k]), ParseInt(words[first + 2 * k + 1])};
    }
    return points;
}

// The same layout as Points, but each value is a decimal coordinate checked by ParseCoordinate.
std::array<PointF, 4> PointsF(const std::vector<std::string>& words, std::size_t first) {
    std::array<PointF, 4> points;
    for (std::size_t k = 0; k < 4; ++k) {
        points[k] = {ParseCoordinate(words[first + 2 * k]),
                     ParseCoordinate(words[first + 2 * k + 1])};
    }
    return points;
}

// Writes all eight numbers on one line with single spaces between them, then a newline.
void PrintPoints(std::ostream& out, const std::array<TPoint, 4>& points) {
    for (std::size_t k = 0; k < 4; ++k) {
        out << (k ? " " : "") << points[k].x << ' ' << points[k].y;
    }
    out << '\n';
}

// The same line layout as the integer form, with each coordinate written by FloatToText.
void PrintPoints(std::ostream& out, const std::array<PointF, 4>& points) {
    for (std::size_t k = 0; k < 4; ++k) {
        out << (k ? " " : "") << FloatToText(points[k].x) << ' ' << FloatToText(points[k].y);
    }
    out << '\n';
}

// Only the exact lower-case words are accepted; anything else is a usage error.
PictureSettings::Method ParseMethod(const std::string& method) {
    if (method == "border")
        return PictureSettings::Method::Border;
    if (method == "sheet")
        return PictureSettings::Method::Sheet;
    throw UsageError("unknown method '" + method + "': give border or sheet");
}

// The flattening of bent pages: `fallback` when the option is not given. The
// corner size is the plain transform's rectangle, which no flattening makes.
DewarpMode ParseDewarp(const Arguments& a, DewarpMode fallback, const SizeMode& size) {
    if (!a.dewarp)
        return fallback;
    const std::optional<DewarpMode> mode = ParseDewarpMode(*a.dewarp);
    if (!mode)
        throw UsageError("unknown --dewarp '" + *a.dewarp + "': auto, on or off");
    // Off goes with every size. For example, "--size corner --dewarp off" passes, while "--size
    // corner --dewarp auto" is a usage error.
    if (*mode != DewarpMode::Off && size.kind == SizeMode::Kind::Corner)
        throw UsageError("--dewarp " + *a.dewarp +
                         " takes the sizes true, edges and WxH, not corner");
    return *mode;
}

SizeMode ParseSize(const std::string& text) {
    // SizeModeError carries its reason as text. Rethrowing it as UsageError gives exit status
    // ExitUsage instead of ExitFailed.
    try {
        return ParseSizeMode(text);
    } catch (const SizeModeError& e) {
        throw UsageError(e.what());
    }
}

PageFilterOptions ParseEnhance(const Arguments& a) {
    // Without --enhance, the default filter of PageFilterOptions stays, and --despeckle is
    // accepted only when the filter in effect is Bw.
    PageFilterOptions options;
    if (a.enhance) {
        const std::optional<PageFilter> filter = ParsePageFilter(*a.enhance);
        if (!filter)
            throw UsageError("unknown page filter '" + *a.enhance +
                             "': give none, whiten, grey, bw or auto");
        options.filter = *filter;
    }
    if (a.despeckle && options.filter != PageFilter::Bw)
        throw UsageError("--despeckle belongs to --enhance bw");
    options.despeckle = a.despeckle;
    return options;
}

// The PDF page options; given only where the output is a PDF.
PdfPageOptions ParsePdfPage(const Arguments& a, bool pdfOutput) {
    // Checks first that --page or --dpi belongs here at all; when both are given, --page is the
    // one named.
    if ((a.page || a.dpi) && !pdfOutput)
        throw UsageError(std::string(a.page ? "--page" : "--dpi") +
                         " belongs to PDF output (an OUTPUT ending in .pdf, --format pdf or "
                         "--pdf FILE)");
    PdfPageOptions options;
    if (a.page) {
        const std::optional<PaperSize> paper = ParsePaperSize(*a.page);
        if (!paper)
            throw UsageError("unknown page size '" + *a.page + "': give true, a4, letter or auto");
        options.paper = *paper;
    }
    if (a.dpi) {
        double dpi = 0;
        const char* end = a.dpi->data() + a.dpi->size();
        const auto [ptr, ec] = std::from_chars(a.dpi->data(), end, dpi);
        // The dpi must parse completely and lie from 1 to 10000. The range test is negated, so NaN
        // also fails, because every comparison with NaN is false. For example, "300" passes, while
        // "0.5" and "nan" fail.
        if (a.dpi->empty() || ec != std::errc() || ptr != end || !(dpi >= 1 && dpi <= 10000))
            throw UsageError("'" + *a.dpi + "' is not a number of dots per inch from 1 to 10000");
        options.dpi = dpi;
    }
    return options;
}

// The OCR models asked for, checked before any work: names that are no
// models are a usage error, models that are not installed name their
// package. Empty without --ocr; with it, the output must be a PDF.
std::optional<std::string> ParseOcr(const Arguments& a, bool pdfOutput) {
    if (!a.ocr)
        return std::nullopt;
    if (!pdfOutput)
        throw UsageError("--ocr belongs to PDF output (an OUTPUT ending in .pdf, --format pdf or "
                         "--pdf FILE)");
    try {
        // Both kinds of OcrLanguagesError become usage errors with their own text.
        RequireOcrLanguages(*a.ocr);
    } catch (const OcrLanguagesError& e) {
        throw UsageError(e.what());
    }
    return a.ocr;
}

// Whether pages are turned upright by their text: as --rotate says, and by
// default with --ocr. The orientation model is checked before any work.
bool ParseRotate(const Arguments& a) {
    // With --ocr, rotation defaults on. "--rotate off" overrides that, and "--rotate auto" turns
    // rotation on even without --ocr.
    bool rotate = a.ocr.has_value();
    if (a.rotate) {
        if (*a.rotate != "auto" && *a.rotate != "off")
            throw UsageError("unknown --rotate '" + *a.rotate + "': give auto or off");
        rotate = *a.rotate == "auto";
    }
    // Turning pages upright needs the "osd" model, so it is required here, before any picture is
    // read.
    if (rotate)
        RequireOcrLanguages("osd");
    return rotate;
}

// Refuses, before any work, files that the run cannot write as asked.
void RefuseDestinations(const RunFiles& files) {
    // DestinationProblem gives a description when a file to be written clashes with an input or
    // another output, or cannot be a file. The added words tell the user that nothing was written.
    if (const std::optional<std::string> problem = DestinationProblem(files))
        throw UsageError(*problem + "; nothing was done");
}

// The one input and the one output of a single form.
RunFiles SingleFiles(const std::string& input, const std::string& output) {
    // Builds RunFiles from the one input, the one output described as "the output", and no report.
    return {{input}, {{output, "the output", ""}}, std::nullopt};
}

// The extension of the picture's own format, which a page inside a PDF keeps.
std::string FormatOf(const std::string& path) {
    // Keeps the leading dot: "scan.JPG" gives ".JPG", and a name without an extension gives an
    // empty string.
    return std::filesystem::path(path).extension().string();
}

// What becomes of the corrected picture saved as one OUTPUT, read from the
// options before any work.
struct OutputChoice {
    std::string output;
    PageFilterOptions enhance;
    PdfPageOptions page;
    std::optional<std::string> ocr;
    bool rotate = false;
};

// Destinations are refused first, then the filter, PDF page, OCR and rotation options are parsed
// in that order. Any of them may throw, so nothing is loaded when one is wrong. PDF-only options
// pass only when the output name is a PDF name.
OutputChoice ParseOutputChoice(const Arguments& a, const std::string& output) {
    RefuseDestinations(SingleFiles(a.positional[0], output));
    return {output, ParseEnhance(a), ParsePdfPage(a, IsPdfName(output)),
            ParseOcr(a, IsPdfName(output)), ParseRotate(a)};
}

// Saves the corrected picture as the output asks: filtered, and for a PDF
// name as a page with its text layer when asked.
int SaveResult(Corrector& corrector, const OutputChoice& to, std::ostream& err) {
    // With no current image, the Corrector's own SaveCurrent is asked, and its Outcome decides the
    // message and the status.
    if (corrector.CurrentImage().empty())
        return Ended(corrector.SaveCurrent(to.output), err);
    // Built from the chosen models and the rotation flag, it supplies the text reader and
    // orientation finder that SavePage is given.
    const PageEngines engines(to.ocr, to.rotate);
    SavePage(corrector.CurrentImage(),
             {to.enhance, to.page, FormatOf(corrector.SourcePath()), to.output, false,
              engines.Reader(), engines.Orientation()});
    // Reaching here counts as success; a save that fails can only stop this path by throwing.
    return ExitSuccess;
}

int Order(const Arguments& a, std::ostream& out) {
    // Takes exactly eight whole numbers and reads no picture. OrderCorners rearranges the points
    // in place before they are printed.
    Expect(a, 8, "order X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    std::array<TPoint, 4> points = Points(a.positional, 0);
    OrderCorners(points);
    PrintPoints(out, points);
    return ExitSuccess;
}

// Says that a single form (and detect and text) takes only the first frame
// of an input of several.
void NoteFrames(const std::string& input, std::ostream& err) {
    // FrameCount is asked about every input, and a one-frame picture produces no note. The note
    // goes to err, not out, so the corners that detect prints stay alone on out.
    if (const std::size_t frames = FrameCount(input); frames > 1)
        err << Program << ": '" << input << "' has " << frames
            << " frames; only the first is read (the batch form, -o OUTDIR or --pdf FILE, "
               "takes every frame)\n";
}

// Loads INPUT as the window's open dialog would; false when it cannot be read.
bool Load(Corrector& corrector, const std::string& input, std::ostream& err) {
    // Any outcome other than Done is reported with UnreadableMessage, not with the outcome's own
    // text.
    if (corrector.LoadSource(input) != Outcome::Done) {
        err << Program << ": " << UnreadableMessage(input) << '\n';
        return false;
    }
    NoteFrames(input, err);
    return true;
}

int Manual(const Arguments& a, std::ostream& err) {
    // The count is checked, the clicks are parsed and the output options are checked, all before
    // the picture is loaded.
    Expect(a, 10, "manual [--zoom PERCENT] INPUT OUTPUT X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    const std::array<TPoint, 4> clicks = Points(a.positional, 2);
    // The zoom stays as text and PickPoint interprets it. A zoom or click it cannot use surfaces
    // as an exception, which is turned into a usage error below.
    const std::string zoom = a.zoom.value_or("100");
    const OutputChoice to = ParseOutputChoice(a, a.positional[1]);

    CollectingView view;
    Corrector corrector(view);
    if (!Load(corrector, a.positional[0], err))
        return ExitFailed;
    try {
        for (const TPoint& click : clicks)
            corrector.PickPoint(click.x, click.y, zoom);
    } catch (const std::exception& e) {
        // The zoom or the clicks given cannot become picture points.
        throw UsageError(e.what());
    }
    if (const Outcome outcome = corrector.ManualCorrect(); outcome != Outcome::Done)
        return Ended(outcome, err);
    return SaveResult(corrector, to, err);
}

int Rectify(const Arguments& a, std::ostream& err) {
    Expect(a, 10,
           "rectify [--size corner|edges|true|WxH] [--order] INPUT OUTPUT X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    // Without --order, the corners are used exactly as given, so they must come as top-left,
    // top-right, bottom-right, bottom-left.
    std::array<PointF, 4> corners = PointsF(a.positional, 2);
    if (a.order)
        OrderCorners(corners);
    // Here the default size is true; auto's default is corner.
    const SizeMode mode = ParseSize(a.size.value_or("true"));
    // Rectify flattens nothing unless --dewarp says so.
    const DewarpMode dewarp = ParseDewarp(a, DewarpMode::Off, mode);
    const OutputChoice to = ParseOutputChoice(a, a.positional[1]);

    CollectingView view;
    Corrector corrector(view);
    if (!Load(corrector, a.positional[0], err))
        return ExitFailed;
    // The plain perspective transform always runs first, and the size of its image becomes the
    // target size for FlattenPage.
    const Outcome outcome = corrector.RectifyOnto(a.positional[0], QuadF{corners}, mode);
    if (outcome != Outcome::Done)
        return Ended(outcome, err);
    // FlattenPage works on the untouched source with the same corners, and is told whether the
    // size is true. When it returns an empty picture, the plain result stays.
    if (dewarp != DewarpMode::Off) {
        const FlatPage flat =
            FlattenPage(corrector.Source(), QuadF{corners}, corrector.CurrentImage().size(),
                        mode.kind == SizeMode::Kind::True, dewarp);
        if (!flat.picture.empty())
            corrector.RestoreCurrent(flat.picture, true);
    }
    return SaveResult(corrector, to, err);
}

int Detect(const Arguments& a, std::ostream& out, std::ostream& err) {
    // The method is parsed before the count is checked, so an unknown method is named even when
    // the positional words are also wrong.
    const PictureSettings::Method method = ParseMethod(a.method.value_or("border"));
    Expect(a, 1, a.method ? "detect --method border|sheet INPUT" : "detect INPUT");
    const std::string& input = a.positional[0];
    const cv::Mat picture = DecodeFile(input);
    if (picture.empty()) {
        err << Program << ": " << UnreadableMessage(input) << '\n';
        return ExitFailed;
    }
    NoteFrames(input, err);

    // Sheet detection prints decimal corners and ends with ExitNoSheet when nothing is found.
    // Border detection below prints whole-pixel corners and ends with ExitNoBorder.
    if (method == PictureSettings::Method::Sheet) {
        const std::optional<QuadF> sheet = FindSheet(picture);
        if (!sheet) {
            err << Program << ": " << OutcomeText(Outcome::NoSheet) << '\n';
            return ExitNoSheet;
        }
        PrintPoints(out, sheet->corners);
        return ExitSuccess;
    }
    const std::optional<Quad> quad = DetectBorder(picture, input, ProcessWorkFolder());
    if (!quad) {
        err << Program << ": " << OutcomeText(Outcome::NoBorder) << '\n';
        return ExitNoBorder;
    }
    PrintPoints(out, quad->corners);
    return ExitSuccess;
}

// Without -j, one job is run per hardware thread. hardware_concurrency may return 0 when the count
// is unknown, hence the max with 1. A given value must be whole and from 1 to 1024: "8" passes,
// while "0", "+4" and "-4" fail.
unsigned ParseJobs(const std::optional<std::string>& text) {
    if (!text)
        return std::max(1u, std::thread::hardware_concurrency());
    unsigned jobs = 0;
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), jobs);
    if (text->empty() || ec != std::errc() || ptr != text->data() + text->size() || jobs == 0 ||
        jobs > 1024)
        throw UsageError("'" + *text + "' is not a number of jobs from 1 to 1024");
    return jobs;
}

// scan and auto: one picture, or the batch form with -o OUTDIR or --pdf FILE.
int Correction(const Arguments& a, std::ostream& err, bool terminal, PictureSettings settings) {
    // The settings start as the command's defaults, and only the options given override them. The
    // dewarp mode is checked against the size after any --size has been applied.
    if (a.method)
        settings.method = ParseMethod(*a.method);
    if (a.size)
        settings.size = ParseSize(*a.size);
    settings.dewarp = ParseDewarp(a, settings.dewarp, settings.size);
    settings.enhance = ParseEnhance(a);

    // Without -o or --pdf, this is the single form with exactly INPUT OUTPUT.
    if (!a.outDir && !a.pdf) {
        const std::string shape = a.command +
                                  " [--method border|sheet] [--size MODE] [--enhance FILTER] "
                                  "INPUT OUTPUT";
        Expect(a, 2, shape.c_str());
        const std::string& output = a.positional[1];
        RefuseDestinations(SingleFiles(a.positional[0], output));
        settings.page = ParsePdfPage(a, IsPdfName(output));
        settings.ocr = ParseOcr(a, IsPdfName(output));
        settings.rotate = ParseRotate(a);
        const PageEngines engines(settings.ocr, settings.rotate);
        NoteFrames(a.positional[0], err);
        const PictureResult result =
            CorrectPicture({a.positional[0], output, FormatOf(a.positional[0])}, settings, true,
                           {nullptr, 0, engines.Reader(), engines.Orientation()});
        if (result.status != PictureResult::Status::Done)
            err << Program << ": " << result.message << '\n';
        // None maps to ExitNoBorder whichever method ran; the message printed above is the
        // picture's own.
        switch (result.status) {
        case PictureResult::Status::Done:
            return ExitSuccess;
        case PictureResult::Status::None:
            return ExitNoBorder;
        case PictureResult::Status::Failed:
            return ExitFailed;
        }
        return ExitFailed;
    }

    // In the batch form, every positional word is an input; there is no OUTPUT word, and at least
    // one input is needed.
    if (a.positional.empty())
        throw UsageError("usage: " + std::string(Program) + " " + a.command +
                         " [OPTIONS] -o OUTDIR|--pdf FILE INPUT...");
    // "-o=" or an empty argument gives an empty folder name, which is refused before any work.
    if (a.outDir && a.outDir->empty())
        throw UsageError("-o has an empty folder name");
    const std::string format = a.format.value_or("");
    // Pages are PDF when --pdf is given or when IsPdfName accepts "page." followed by the format,
    // for example "page.pdf" for --format pdf. With no --format, the name tested is "page.".
    settings.page = ParsePdfPage(a, a.pdf || IsPdfName("page." + format));
    settings.ocr = ParseOcr(a, a.pdf || IsPdfName("page." + format));
    settings.rotate = ParseRotate(a);
    BatchOptions options;
    options.settings = settings;
    options.overwrite = a.overwrite;
    options.workers = ParseJobs(a.jobs);
    options.report = a.report;
    // Records only whether --enhance was given, not which filter it named.
    options.reportFilter = a.enhance.has_value();
    options.pdf = a.pdf;
    options.terminal = terminal;
    const std::optional<std::filesystem::path> outDir =
        a.outDir ? std::optional<std::filesystem::path>(*a.outDir) : std::nullopt;
    // All tasks are built from the inputs first, so their output names, the PDF and the report can
    // be checked together before RunBatch does any work.
    const std::vector<PictureTask> tasks =
        BatchTasks(a.positional, outDir, a.suffix.value_or(""), format);
    RefuseDestinations(BatchFiles(tasks, a.pdf, a.report));
    options.outDir = outDir;
    return RunBatch(tasks, options, err);
}

// Prints what OCR reads on a straightened picture, made black and white as
// the bw filter makes it, at --dpi, and turned upright by its text unless
// --rotate off.
int Text(const Arguments& a, std::ostream& out, std::ostream& err) {
    Expect(a, 1, "text [--ocr=LANGS] [--dpi N] INPUT");
    // --page is refused first because the copy below, parsed as PDF output, would otherwise accept
    // it.
    if (a.page)
        throw UsageError("--page belongs to PDF output; text takes --dpi");
    // Reuses the PDF-output parsers on a copy with ocr always set. So the default models apply
    // without --ocr, and --dpi is checked against its 1 to 10000 range.
    Arguments asPdf = a;
    asPdf.ocr = a.ocr.value_or(DefaultOcrLanguages);
    const std::string languages = *ParseOcr(asPdf, true);
    const double dpi = ParsePdfPage(asPdf, true).dpi;
    // The copy always has ocr set, so rotation is on unless --rotate off is given.
    const bool rotate = ParseRotate(asPdf);
    const std::string& input = a.positional[0];
    const cv::Mat decoded = DecodeFile(input);
    // The picture is turned by its EXIF orientation before filtering. An empty decode is kept
    // empty so that the check below reports it.
    const cv::Mat picture = decoded.empty() ? decoded : Upright(decoded, ExifOrientation(input));
    if (picture.empty()) {
        err << Program << ": " << UnreadableMessage(input) << '\n';
        return ExitFailed;
    }
    NoteFrames(input, err);
    const PageEngines engines(languages, rotate);
    // OCR reads the bw-filtered picture, without despeckling.
    cv::Mat bw = FilterPage(picture, {PageFilter::Bw, false}).picture;
    // The orientation is found at the given dpi, and the picture is turned by that many clockwise
    // quarter turns before it is read.
    if (rotate)
        bw = TurnedClockwise(bw, engines.Orientation()->Find(bw, dpi).quarterTurns);
    out << engines.Reader()->Recognise(bw, dpi).text;
    return ExitSuccess;
}

int Auto(const Arguments& a, std::ostream& err, bool terminal) {
    // auto's defaults: border method, corner size, upright off, no flattening, and
    // workFileRoundTrip on, which only this command sets.
    PictureSettings settings;
    settings.method = PictureSettings::Method::Border;
    settings.size = {SizeMode::Kind::Corner};
    settings.upright = false;
    settings.workFileRoundTrip = true;
    settings.dewarp = DewarpMode::Off;
    return Correction(a, err, terminal, settings);
}

int Scan(const Arguments& a, std::ostream& err, bool terminal) {
    // scan uses every default of PictureSettings as constructed.
    return Correction(a, err, terminal, PictureSettings{});
}

// Which commands take each option, for the message when it is misplaced.
void CheckOptionsBelong(const Arguments& a) {
    // The options that only the batch form takes.
    static constexpr const char* BatchForm = "the batch form (-o OUTDIR)";
    // Each row holds whether the option was given, its name, the commands that take it, and the
    // phrase for the message. Rows whose phrase is BatchForm also need -o or --pdf.
    const struct {
        bool given;
        const char* option;
        std::vector<std::string> commands;
        const char* belongs;
    } options[] = {
        {a.zoom.has_value(), "--zoom", {"manual"}, "manual"},
        {a.method.has_value(), "--method", {"detect", "scan", "auto"}, "detect, scan and auto"},
        {a.size.has_value(), "--size", {"rectify", "scan", "auto"}, "rectify, scan and auto"},
        {a.order, "--order", {"rectify"}, "rectify"},
        {a.outDir.has_value(), "-o", {"scan", "auto"}, "scan and auto"},
        {a.pdf.has_value(), "--pdf", {"scan", "auto"}, "scan and auto"},
        {a.suffix.has_value(), "--suffix", {"scan", "auto"}, BatchForm},
        {a.format.has_value(), "--format", {"scan", "auto"}, BatchForm},
        {a.jobs.has_value(), "--jobs", {"scan", "auto"}, BatchForm},
        {a.report.has_value(), "--report", {"scan", "auto"}, BatchForm},
        {a.overwrite, "--overwrite", {"scan", "auto"}, BatchForm},
        {a.dewarp.has_value(), "--dewarp", {"rectify", "scan"}, "rectify and scan"},
        {a.enhance.has_value(), "--enhance", {"rectify", "scan", "auto"}, "rectify, scan and auto"},
        {a.despeckle, "--despeckle", {"rectify", "scan", "auto"}, "rectify, scan and auto"},
        {a.page.has_value(), "--page", {"manual", "rectify", "scan", "auto"},
         "manual, rectify, scan and auto"},
        {a.dpi.has_value(), "--dpi", {"manual", "rectify", "scan", "auto", "text"},
         "manual, rectify, scan, auto and text"},
        {a.ocr.has_value(), "--ocr", {"rectify", "scan", "auto", "text"},
         "rectify, scan, auto and text"},
        {a.rotate.has_value(), "--rotate", {"rectify", "scan", "auto", "text"},
         "rectify, scan, auto and text"},
    };
    for (const auto& o : options) {
        // Compares pointers, not text, so only rows built with the BatchForm constant count as
        // batch-only.
        const bool batchOnly = o.belongs == BatchForm;
        const bool fits =
            std::find(o.commands.begin(), o.commands.end(), a.command) != o.commands.end() &&
            (!batchOnly || a.outDir || a.pdf);
        // So "rectify --jobs 2" fails, and so does "scan --jobs 2 in out" without -o or --pdf;
        // both messages say the option belongs to the batch form.
        if (o.given && !fits)
            throw UsageError(std::string(o.option) + " belongs to " + o.belongs);
    }
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    // Help and version are answered before any parsing, so they win even beside unknown options or
    // a bad command. The scan stops at "--" just as Split does.
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            out << Help;
            return ExitSuccess;
        }
        if (arg == "--version") {
            out << Program << ' ' << ZARQUENT_VERSION << '\n';
            return ExitSuccess;
        }
    }
    try {
        const Arguments parsed = Split(args);
        // Misplaced options are rejected before the pixel limit is read and before any command
        // runs.
        CheckOptionsBelong(parsed);
        try {
            // Reads the limit on decoded pictures once, so a bad setting is a usage error before
            // any file is touched.
            MaxPixels();
        } catch (const PixelLimitError& e) {
            throw UsageError(e.what());
        }
        if (parsed.command == "order")
            return Order(parsed, out);
        if (parsed.command == "manual")
            return Manual(parsed, err);
        if (parsed.command == "rectify")
            return Rectify(parsed, err);
        if (parsed.command == "detect")
            return Detect(parsed, out, err);
        if (parsed.command == "auto")
            return Auto(parsed, err, errIsTerminal);
        if (parsed.command == "scan")
            return Scan(parsed, err, errIsTerminal);
        if (parsed.command == "text")
            return Text(parsed, out, err);
        // Reached when only options were given, or nothing at all.
        if (parsed.command.empty())
            throw UsageError("no command given");
        throw UsageError("unknown command '" + parsed.command + "'");
    } catch (const UsageError& e) {
        // Usage errors end with ExitUsage and a pointer to --help. Any other exception is
        // described by ErrorText and ends with ExitFailed.
        err << Program << ": " << e.what() << "\nTry '" << Program << " --help'.\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        err << Program << ": " << ErrorText(e) << '\n';
        return ExitFailed;
    }
}
