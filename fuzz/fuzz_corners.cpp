// Corner ordering, size modes and rectification on arbitrary corners.
//
// OrderCorners: a permutation of its input, in Quad order (the left pair no
// farther right than the right pair, the top of each pair not lower than its
// bottom, on equal y the one farther right on top), unchanged when ordered
// again; the sub-pixel version puts integer points where the integer one
// does. ParseSizeMode: a mode, or SizeModeError; explicit sizes within the
// limits, read as written. IsProperQuad: the same for the corners taken from
// another one or the other way round. TrueSize: finite for finite corners,
// its longer side that of the quad. TargetSize: within the limits, the
// explicit size as given. RectifyOnto and, through clicks at a zoom, the
// manual correction on small pictures in a work folder made once: declined
// exactly when the corners or the size say so, with the picture unchanged,
// and otherwise a picture of the size and type that the mode and the source
// say.

#include "core/Corrector.h"
#include "core/Errors.h"
#include "core/ImageView.h"
#include "core/OrderCorners.h"
#include "core/ProperQuad.h"
#include "core/Rounding.h"
#include "core/SizeMode.h"
#include "core/TrueSize.h"
#include "core/Types.h"
#include "core/WorkFolder.h"
#include "fuzz/Check.h"
#include "fuzz/FuzzBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// A view that draws nothing and tells nobody.
class QuietView : public ImageView {
  public:
    void ClearView(bool) override {}
    void ShowImage(const cv::Mat&, std::int32_t, std::int32_t) override {}
    void MarkPick(std::int32_t, std::int32_t) override {}
    void ShowInfo(const std::string&) override {}
};

// Results larger than this are not made: the size is checked, the warp is
// left out, so that every run stays quick.
constexpr std::int64_t LargestWarp = 200 * 200;

struct Picture {
    std::string path;
    cv::Size size;
    int type = 0;
};

struct Bench {
    Bench();

    WorkFolder folder;
    QuietView view;
    std::vector<Picture> pictures;
    Corrector throughWorkFile{view, folder.Path()};
    Corrector direct{view, folder.Path(), CorrectorOptions{false}};
};

// Small pictures of the kinds a source may be: grey, colour, colour with
// alpha, 16 bits.
Bench::Bench() {
    const struct {
        const char* name;
        int type;
        cv::Size size;
    } kinds[] = {{"grey.png", CV_8UC1, {40, 30}},
                 {"colour.png", CV_8UC3, {23, 37}},
                 {"alpha.png", CV_8UC4, {16, 16}},
                 {"deep.png", CV_16UC3, {20, 21}}};
    for (const auto& kind : kinds) {
        cv::Mat picture(kind.size, kind.type);
        cv::randu(picture, cv::Scalar::all(0),
                  cv::Scalar::all(CV_MAT_DEPTH(kind.type) == CV_8U ? 256 : 65536));
        const std::string path = (folder.Path() / kind.name).string();
        Check(cv::imwrite(path, picture), "the test pictures can be written");
        pictures.push_back({path, kind.size, kind.type});
    }
}

Bench& TheBench() {
    static Bench bench;
    return bench;
}

double Coordinate(FuzzBytes& in) {
    switch (in.Byte() % 8) {
    case 5:
        return in.Between(-16, 80) + in.Word() / 65536.0;
    case 6:
        return in.Raw();
    case 7:
        return static_cast<std::int32_t>(in.Long());
    default:
        return in.Between(-16, 80);
    }
}

bool SameMultiset(std::array<PointF, 4> a, std::array<PointF, 4> b) {
    const auto less = [](const PointF& p, const PointF& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a == b;
}

template <typename Point> void CheckQuadOrder(const std::array<Point, 4>& q) {
    const Point &tl = q[0], &tr = q[1], &br = q[2], &bl = q[3];
    Check(std::max(tl.x, bl.x) <= std::min(tr.x, br.x), "the left pair lies left of the right one");
    Check(tl.y <= bl.y && tr.y <= br.y, "the top of each pair is not below its bottom");
    Check(tl.y != bl.y || tl.x >= bl.x, "on equal y the left pair's top is the one farther right");
    Check(tr.y != br.y || tr.x >= br.x, "on equal y the right pair's top is the one farther right");
}

void CheckOrdering(const std::array<PointF, 4>& given) {
    for (const PointF& p : given) {
        if (std::isnan(p.x) || std::isnan(p.y))
            return; // OrderCorners takes no NaN
    }
    std::array<PointF, 4> ordered = given;
    OrderCorners(ordered);
    Check(SameMultiset(ordered, given), "OrderCorners gives a permutation of its points");
    CheckQuadOrder(ordered);
    // Where the second and third smallest x are equal, the sorter's order of
    // the tie decides which pair each of them joins, and that order depends
    // on the order the points come in; otherwise ordering again changes
    // nothing.
    std::array<double, 4> xs{};
    for (std::size_t k = 0; k < 4; ++k)
        xs[k] = given[k].x;
    std::sort(xs.begin(), xs.end());
    if (xs[1] < xs[2]) {
        std::array<PointF, 4> again = ordered;
        OrderCorners(again);
        Check(again == ordered, "OrderCorners leaves ordered points as they are");
    }

    const auto integral = [](double v) {
        return v == std::trunc(v) && std::abs(v) <= std::numeric_limits<std::int32_t>::max();
    };
    if (!std::all_of(given.begin(), given.end(),
                     [&](const PointF& p) { return integral(p.x) && integral(p.y); })) {
        return;
    }
    std::array<TPoint, 4> points;
    for (std::size_t k = 0; k < 4; ++k)
        points[k] = {static_cast<std::int32_t>(given[k].x), static_cast<std::int32_t>(given[k].y)};
    OrderCorners(points);
    CheckQuadOrder(points);
    for (std::size_t k = 0; k < 4; ++k) {
        Check(points[k].x == ordered[k].x && points[k].y == ordered[k].y,
              "both versions of OrderCorners put integer points in the same places");
    }
}

// The size text from the input: a word, a size in a range that makes small
// and out-of-range ones, or any text.
std::string SizeText(FuzzBytes& in) {
    switch (in.Byte() % 6) {
    case 0:
        return "corner";
    case 1:
        return "edges";
    case 2:
        return "true";
    case 3:
        return std::to_string(in.Between(0, 160)) + "x" + std::to_string(in.Between(0, 160));
    case 4:
        return std::to_string(in.Long()) + "x" + std::to_string(in.Word());
    default:
        return in.Text(24);
    }
}

std::optional<SizeMode> CheckParse(const std::string& text) {
    SizeMode mode;
    try {
        mode = ParseSizeMode(text);
    } catch (const SizeModeError&) {
        return std::nullopt;
    }
    if (mode.kind != SizeMode::Kind::Explicit) {
        Check(text == "corner" || text == "edges" || text == "true", "modes are read exactly");
        return mode;
    }
    Check(mode.width >= 1 && mode.height >= 1 && mode.width <= MaxTargetSide &&
              mode.height <= MaxTargetSide &&
              std::int64_t{mode.width} * mode.height <= MaxTargetArea,
          "an explicit size lies within the limits");
    // Written without leading zeros, the text reads the size back.
    const auto trimmed = [](std::string digits) {
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        return digits;
    };
    const std::size_t cross = text.find('x');
    Check(cross != std::string::npos &&
              trimmed(text.substr(0, cross)) + "x" + trimmed(text.substr(cross + 1)) ==
                  std::to_string(mode.width) + "x" + std::to_string(mode.height),
          "an explicit size is read as written");
    return mode;
}

double TwiceArea(const QuadF& quad) {
    double sum = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const PointF &a = quad.corners[k], &b = quad.corners[(k + 1) % 4];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

void CheckProper(const QuadF& quad) {
    const bool proper = IsProperQuad(quad);
    // The area is summed in another order for each starting corner, so one
    // within rounding of the limit may come out on either side.
    const double area = std::abs(TwiceArea(quad));
    double scale = 0;
    for (const PointF& p : quad.corners)
        scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    if (!(std::abs(area - 2) > 1e-12 * scale * scale + 1e-9))
        return;
    for (std::size_t shift = 0; shift < 4; ++shift) {
        QuadF turned, reversed;
        for (std::size_t k = 0; k < 4; ++k) {
            turned.corners[k] = quad.corners[(k + shift) % 4];
            reversed.corners[k] = quad.corners[(shift + 4 - k) % 4];
        }
        Check(IsProperQuad(turned) == proper, "IsProperQuad does not depend on the first corner");
        Check(IsProperQuad(reversed) == proper, "IsProperQuad does not depend on the direction");
    }
}

void CheckTrueSize(const QuadF& quad, cv::Size picture) {
    // Beyond 1e150 the sides' lengths themselves may overflow.
    for (const PointF& p : quad.corners) {
        if (!(std::abs(p.x) <= 1e150 && std::abs(p.y) <= 1e150))
            return;
    }
    const SizeF size = TrueSize(quad, picture.width, picture.height);
    Check(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 &&
              size.height >= 0,
          "TrueSize is finite and not negative for finite corners");
    const auto distance = [](const PointF& a, const PointF& b) {
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    const double across = std::max(distance(quad.TopLeft(), quad.TopRight()),
                                   distance(quad.BottomLeft(), quad.BottomRight()));
    const double down = std::max(distance(quad.TopLeft(), quad.BottomLeft()),
                                 distance(quad.TopRight(), quad.BottomRight()));
    Check((size.width == across && size.height <= across) ||
              (size.height == down && size.width <= down),
          "the longer side of TrueSize is as long as the quad's longer side that way");
}

std::optional<cv::Size> CheckTargetSize(const QuadF& quad, const SizeMode& mode, cv::Size picture) {
    if (mode.kind == SizeMode::Kind::Corner) {
        bool refused = false;
        try {
            TargetSize(quad, mode, picture);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        Check(refused, "TargetSize refuses the corner mode");
        return std::nullopt;
    }
    const std::optional<cv::Size> size = TargetSize(quad, mode, picture);
    if (mode.kind == SizeMode::Kind::Explicit)
        Check(size == cv::Size(mode.width, mode.height), "an explicit size is the target size");
    if (size) {
        Check(size->width >= 1 && size->height >= 1 && size->width <= MaxTargetSide &&
                  size->height <= MaxTargetSide && size->area() <= MaxTargetArea,
              "a target size lies within the limits");
    }
    return size;
}

// What RectifyOnto must do with the quad, and the size of its picture when
// it straightens one.
struct Expected {
    Outcome outcome = Outcome::Done;
    cv::Size size;
};

// Whether some three corners lie on one line, exactly: the corners are whole
// numbers of 32 bits here, so differences take 33 bits and products 66.
bool ThreeInALine(const QuadF& quad) {
    __extension__ typedef __int128 Wide;
    for (std::size_t skip = 0; skip < 4; ++skip) {
        std::array<Wide, 6> p{};
        for (std::size_t k = 0, n = 0; k < 4; ++k) {
            if (k == skip)
                continue;
            p[n++] = Wide(std::llround(quad.corners[k].x));
            p[n++] = Wide(std::llround(quad.corners[k].y));
        }
        if ((p[2] - p[0]) * (p[5] - p[1]) == (p[3] - p[1]) * (p[4] - p[0]))
            return true;
    }
    return false;
}

Expected Declined(Outcome outcome) {
    return {outcome, {}};
}

std::optional<Expected> ExpectedRectification(const QuadF& quad, const SizeMode& mode,
                                              cv::Size picture) {
    if (!IsProperQuad(quad))
        return Declined(Outcome::QuadInvalid);
    if (mode.kind == SizeMode::Kind::Corner) {
        QuadF back;
        for (std::size_t k = 0; k < 4; ++k)
            back.corners[k] = {double(Round(quad.corners[k].x)), double(Round(quad.corners[k].y))};
        if (!IsProperQuad(back))
            return Declined(Outcome::QuadInvalid);
        const TPoint corner{Round(quad.BottomRight().x), Round(quad.BottomRight().y)};
        if (corner.x < 1 || corner.y < 1)
            return Declined(Outcome::CornerInvalid);
        if (ThreeInALine(back))
            return Declined(Outcome::CornersDegenerate);
        return Expected{Outcome::Done,
                        {std::min(corner.x, picture.width), std::min(corner.y, picture.height)}};
    }
    const std::optional<cv::Size> size = TargetSize(quad, mode, picture);
    if (!size)
        return Declined(Outcome::SizeTooLarge);
    if (size->width > MaxWarpSide || size->height > MaxWarpSide)
        return Declined(Outcome::TooWide);
    if (size->area() > LargestWarp)
        return std::nullopt;
    return Expected{Outcome::Done, *size};
}

void CheckResult(const Corrector& corrector, const cv::Mat& before, Outcome outcome,
                 const Expected& expected, int sourceType) {
    Check(outcome == expected.outcome, "the correction is declined exactly when it should be");
    if (outcome != Outcome::Done) {
        Check(corrector.CurrentImage().data == before.data,
              "a declined correction leaves the picture");
        return;
    }
    const cv::Mat& result = corrector.CurrentImage();
    Check(result.size() == expected.size, "the result has the size that the mode says");
    Check(result.type() == sourceType, "the result has the source's type");
}

void Rectify(FuzzBytes& in, const QuadF& quad, const SizeMode& mode) {
    Bench& bench = TheBench();
    const Picture& source = bench.pictures[in.Byte() % bench.pictures.size()];
    Corrector& corrector = in.Byte() % 2 ? bench.direct : bench.throughWorkFile;
    const std::optional<Expected> expected = ExpectedRectification(quad, mode, source.size);
    if (!expected)
        return;
    const cv::Mat before = corrector.CurrentImage();
    const Outcome outcome = corrector.RectifyOnto(source.path, quad, mode);
    CheckResult(corrector, before, outcome, *expected, source.type);
}

// Whether two of the points coincide or three lie on a line.
bool Flat(const std::array<TPoint, 4>& points) {
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b) {
            for (std::size_t c = b + 1; c < 4; ++c) {
                // Differences of 32-bit values take 33 bits, their products 66.
                __extension__ using Wide = __int128;
                const Wide ux = Wide{points[b].x} - points[a].x;
                const Wide uy = Wide{points[b].y} - points[a].y;
                const Wide vx = Wide{points[c].x} - points[a].x;
                const Wide vy = Wide{points[c].y} - points[a].y;
                if (ux * vy == uy * vx)
                    return true;
            }
        }
    }
    return false;
}

// Clicks at display points with a zoom text, then the manual correction.
void ClickAndCorrect(FuzzBytes& in, const SizeMode& mode) {
    Bench& bench = TheBench();
    const Picture& picture = bench.pictures[in.Byte() % bench.pictures.size()];
    Corrector& corrector = in.Byte() % 2 ? bench.direct : bench.throughWorkFile;
    Check(corrector.LoadSource(picture.path) == Outcome::Done, "the test pictures load");
    const std::string zoom = in.Byte() % 2 ? "100" : in.Text(12);
    for (int k = 0; k < 4; ++k) {
        const std::int32_t x =
            in.Byte() % 8 == 0 ? static_cast<std::int32_t>(in.Long()) : in.Between(-20, 100);
        const std::int32_t y = in.Between(-20, 100);
        try {
            corrector.PickPoint(x, y, zoom);
        } catch (const ConvertError&) {
        } catch (const ZeroDivideError&) {
        } catch (const InvalidOpError&) {
        }
    }
    std::array<TPoint, 4> picked = corrector.PickedPoints();
    OrderCorners(picked);
    QuadF quad;
    for (std::size_t k = 0; k < 4; ++k)
        quad.corners[k] = {double(picked[k].x), double(picked[k].y)};
    const cv::Mat source = corrector.CurrentImage();

    std::optional<Expected> expected;
    if (mode.kind == SizeMode::Kind::Corner) {
        // The manual correction takes any corners that span a plane, convex
        // or not.
        const TPoint corner = picked[2];
        expected =
            corner.x < 1 || corner.y < 1 ? Declined(Outcome::CornerInvalid)
            : Flat(picked)
                ? Declined(Outcome::CornersDegenerate)
                : Expected{Outcome::Done,
                           {std::min(corner.x, source.cols), std::min(corner.y, source.rows)}};
    } else {
        expected = ExpectedRectification(quad, mode, source.size());
    }
    if (!expected)
        return;
    const Outcome outcome = corrector.ManualCorrect(mode);
    CheckResult(corrector, source, outcome, *expected, source.type());
    Check(corrector.PickedPoints() == picked, "the manual correction puts the picks in order");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::setNumThreads(1);
    TheBench();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    const bool clicks = in.Byte() % 4 == 0;
    QuadF quad;
    for (PointF& p : quad.corners)
        p = {Coordinate(in), Coordinate(in)};
    const std::string sizeText = SizeText(in);
    const cv::Size picture(in.Between(1, 64), in.Between(1, 64));

    CheckOrdering(quad.corners);
    CheckProper(quad);
    CheckTrueSize(quad, picture);
    const std::optional<SizeMode> mode = CheckParse(sizeText);
    if (!mode)
        return 0;
    CheckTargetSize(quad, *mode, picture);
    if (clicks)
        ClickAndCorrect(in, *mode);
    else
        Rectify(in, quad, *mode);
    return 0;
}
