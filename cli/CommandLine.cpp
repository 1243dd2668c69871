#include "cli/CommandLine.h"

#include "detect/AutoCorrect.h"
#include "core/Corrector.h"
#include "detect/DetectBorder.h"
#include "core/OrderCorners.h"
#include "core/WorkFolder.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace {

constexpr const char* Program = "zarquent-cli";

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
  detect INPUT
      Look for a dark rectangular border and print its corners (top-left,
      top-right, bottom-right, bottom-left) as "x y x y x y x y".
  auto INPUT OUTPUT
      Straighten INPUT onto the border that detect finds and save the result
      as OUTPUT.

Options:
  -h, --help      show this help and exit
      --version   show the version and exit

Negative numbers are coordinates, not options; "--" ends the options.
Exit status: 0 success, 1 the work failed, 2 usage error, 3 no border found.
)";

// Tells the user through standard error what a command has to say, and
// remembers that it spoke: a command that speaks has declined its work.
class ConsoleView : public ImageView {
  public:
    explicit ConsoleView(std::ostream& err) : m_err(err) {}

    void ClearView(bool) override {}
    void ShowImage(const cv::Mat&, std::int32_t, std::int32_t) override {}
    void MarkPick(std::int32_t, std::int32_t) override {}
    void ShowInfo(const std::string& Text) override {
        m_err << Program << ": " << Text << '\n';
        m_lastInfo = Text;
        ++m_infos;
    }

    int Infos() const { return m_infos; }
    const std::string& LastInfo() const { return m_lastInfo; }

  private:
    std::ostream& m_err;
    std::string m_lastInfo;
    int m_infos = 0;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

bool LooksLikeNumber(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

// The command's words split into options and positional arguments.
struct Arguments {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> zoom;
};

Arguments Split(const std::vector<std::string>& args) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksLikeNumber(arg)) {
            if (parsed.command.empty())
                parsed.command = arg;
            else
                parsed.positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--zoom") {
            if (k + 1 == args.size())
                throw UsageError("--zoom needs a PERCENT");
            parsed.zoom = args[++k];
        } else if (arg.rfind("--zoom=", 0) == 0) {
            parsed.zoom = arg.substr(7);
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    return parsed;
}

void Expect(const Arguments& a, std::size_t count, const char* shape) {
    if (a.positional.size() != count)
        throw UsageError(std::string("usage: ") + Program + " " + shape);
}

std::array<TPoint, 4> Points(const std::vector<std::string>& words, std::size_t first) {
    std::array<TPoint, 4> points;
    for (std::size_t k = 0; k < 4; ++k) {
        points[k] = {ParseInt(words[first + 2 * k]), ParseInt(words[first + 2 * k + 1])};
    }
    return points;
}

void PrintPoints(std::ostream& out, const std::array<TPoint, 4>& points) {
    for (std::size_t k = 0; k < 4; ++k) {
        out << (k ? " " : "") << points[k].x << ' ' << points[k].y;
    }
    out << '\n';
}

int Order(const Arguments& a, std::ostream& out) {
    Expect(a, 8, "order X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    std::array<TPoint, 4> points = Points(a.positional, 0);
    OrderCorners(points);
    PrintPoints(out, points);
    return ExitSuccess;
}

// Loads INPUT as the window's open dialog would; false when it cannot be read.
bool Load(Corrector& corrector, const std::string& input, std::ostream& err) {
    corrector.LoadSource(input);
    if (corrector.CurrentImage().empty()) {
        err << Program << ": cannot read the picture '" << input << "'\n";
        return false;
    }
    return true;
}

int Manual(const Arguments& a, std::ostream& err) {
    Expect(a, 10, "manual [--zoom PERCENT] INPUT OUTPUT X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    const std::array<TPoint, 4> clicks = Points(a.positional, 2);
    const std::string zoom = a.zoom.value_or("100");

    ConsoleView view(err);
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
    corrector.ManualCorrect();
    if (view.Infos() > 0)
        return ExitFailed;
    corrector.SaveCurrent(a.positional[1]);
    return ExitSuccess;
}

int Detect(const Arguments& a, std::ostream& out, std::ostream& err) {
    Expect(a, 1, "detect INPUT");
    const std::optional<Quad> quad = DetectBorder(a.positional[0], ProcessWorkFolder());
    if (!quad) {
        err << Program << ": " << NoBorderFound << '\n';
        return ExitNoBorder;
    }
    PrintPoints(out, quad->corners);
    return ExitSuccess;
}

int Auto(const Arguments& a, std::ostream& err) {
    Expect(a, 2, "auto INPUT OUTPUT");
    ConsoleView view(err);
    Corrector corrector(view);
    if (!Load(corrector, a.positional[0], err))
        return ExitFailed;
    AutoCorrect(corrector);
    if (view.Infos() > 0)
        return view.LastInfo() == NoBorderFound ? ExitNoBorder : ExitFailed;
    corrector.SaveCurrent(a.positional[1]);
    return ExitSuccess;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
        if (parsed.zoom && parsed.command != "manual")
            throw UsageError("--zoom belongs to manual");
        if (parsed.command == "order")
            return Order(parsed, out);
        if (parsed.command == "manual")
            return Manual(parsed, err);
        if (parsed.command == "detect")
            return Detect(parsed, out, err);
        if (parsed.command == "auto")
            return Auto(parsed, err);
        if (parsed.command.empty())
            throw UsageError("no command given");
        throw UsageError("unknown command '" + parsed.command + "'");
    } catch (const UsageError& e) {
        err << Program << ": " << e.what() << "\nTry '" << Program << " --help'.\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        err << Program << ": " << e.what() << '\n';
        return ExitFailed;
    }
}
