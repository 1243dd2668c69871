#include "sheet/EdgeEvidence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace {

// A sample of a line shows an edge when its plane changes across the line by
// at least the plane's threshold per pixel (after the light blur, averaged
// over AlongWindow samples along the line) and clearly more across than along
// it. The threshold follows the plane's own noise, NoiseFactor times its
// median gradient, within MinimumEdge and MaximumEdge: a white sheet on a
// white desk differs by a few grey levels, wood grain by dozens.
constexpr double MaximumEdge = 2.5;
constexpr double MinimumEdge = 1.0;
constexpr double NoiseFactor = 3.0;
constexpr double AcrossDominance = 1.5;
constexpr int AlongWindow = 5; // samples, SampleSpacing apart
// The edge is looked for this many pixels either side of the line, where the
// line sits a little off the edge's steepest point.
constexpr int AcrossReach = 2;
// Beyond the stretch a line was seen on, its edge is followed as it bows: the
// course may turn by a pixel every FollowEvery samples, towards where the next
// FollowAhead samples show the change more strongly (and at least
// FollowFloor times the threshold), up to FollowLimit pixels off the line.
constexpr int FollowEvery = 2;
constexpr int FollowAhead = 3;
constexpr double FollowFloor = 1.0;
constexpr int FollowLimit = 10;

// The plane is read this far either side of a line, where a sheet's side has
// paper on one hand and its desk on the other, and steps of BandStep pixels
// along those bands that jump by more than BandJump count as rough.
constexpr double BandOffset = 5;
constexpr int BandStep = 1; // samples
constexpr double BandJump = 12;
// Just inside a side lies its paper (or its printed frame): the plane is read
// this far off the line, and this far where that is paler.
constexpr double MarginOffset = 2;
constexpr double MarginFarOffset = 6;

// The change of the plane across the line at sample q (reduced pixels),
// offset by `offset` along the normal; 0 where it is not clearly across.
double Across(const EdgePlane& plane, const SheetLine& line, cv::Point2d q, int offset) {
    const cv::Point2d n = line.Normal();
    const cv::Point2d at = plane.At(q + offset * n);
    const int x = cvRound(at.x);
    const int y = cvRound(at.y);
    if (x < 0 || y < 0 || x >= plane.gx.cols || y >= plane.gx.rows)
        return 0;
    const double gx = plane.gx.at<float>(y, x), gy = plane.gy.at<float>(y, x);
    const double across = gx * n.x + gy * n.y;
    const double along = gx * line.direction.x + gy * line.direction.y;
    return std::abs(across) >= AcrossDominance * std::abs(along) ? across : 0;
}

// Where the line's edge lies off the line at each of `count` samples from
// position `first`, SampleSpacing apart, in whole reduced pixels along the
// normal. Along the stretch its segments were seen on, the line is the edge;
// beyond it, the edge of the same sense is followed as it bows away, a pixel
// at a time, so that a curled sheet's side is judged along the side itself.
std::vector<int> Course(const SheetLine& line, const EdgePlane& plane, double first, int count) {
    std::vector<int> course(static_cast<std::size_t>(count), 0);
    if (line.border || line.to <= line.from)
        return course;
    const auto sample = [&](int i) {
        return line.point + (first + i * SampleSpacing) * line.direction;
    };
    const int seenFrom =
        std::clamp(static_cast<int>(std::ceil((line.from - first) / SampleSpacing)), 0, count - 1);
    const int seenTo =
        std::clamp(static_cast<int>(std::floor((line.to - first) / SampleSpacing)), 0, count - 1);
    double sense = 0;
    for (int i = seenFrom; i <= seenTo; ++i)
        sense += Across(plane, line, sample(i), 0);
    if (sense == 0)
        return course;
    sense = sense > 0 ? 1 : -1;
    // The mean change in the line's sense over the next few samples at an
    // offset.
    const auto ahead = [&](int i, int step, int offset) {
        double sum = 0;
        int n = 0;
        for (int j = i; j >= 0 && j < count && n < FollowAhead; j += step, ++n)
            sum += Across(plane, line, sample(j), offset);
        return n > 0 ? sense * sum / n : 0.0;
    };
    for (const int step : {1, -1}) {
        int offset = 0, since = 0;
        for (int i = step > 0 ? seenTo + 1 : seenFrom - 1; i >= 0 && i < count; i += step) {
            if (++since % FollowEvery == 0) {
                const double here = ahead(i, step, offset);
                int best = offset;
                double strongest = std::max(here, FollowFloor * plane.threshold);
                for (const int turn : {-1, 1}) {
                    const int next = offset + turn;
                    if (std::abs(next) > FollowLimit)
                        continue;
                    const double there = ahead(i, step, next);
                    if (there > strongest) {
                        strongest = there;
                        best = next;
                    }
                }
                offset = best;
            }
            course[static_cast<std::size_t>(i)] = offset;
        }
    }
    return course;
}

// The median of |gx| + |gy| over the plane, from every few pixels.
double MedianGradient(const EdgePlane& plane) {
    std::vector<float> sample;
    for (int y = 0; y < plane.gx.rows; y += 4)
        for (int x = y % 4; x < plane.gx.cols; x += 4)
            sample.push_back(std::abs(plane.gx.at<float>(y, x)) +
                             std::abs(plane.gy.at<float>(y, x)));
    if (sample.empty())
        return 0;
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

// The plane at the nearest pixel, the picture's edge standing in beyond it.
double Value(const EdgePlane& plane, cv::Point2d reduced) {
    const cv::Point2d p = plane.At(reduced);
    const int x = std::clamp(cvRound(p.x), 0, plane.value.cols - 1);
    const int y = std::clamp(cvRound(p.y), 0, plane.value.rows - 1);
    return plane.value.depth() == CV_8U ? plane.value.at<std::uint8_t>(y, x)
                                        : plane.value.at<float>(y, x);
}

} // namespace

bool ClipLine(const SheetLine& line, cv::Size size, double& lo, double& hi) {
    lo = -1e18;
    hi = 1e18;
    const double p[2] = {line.point.x, line.point.y};
    const double d[2] = {line.direction.x, line.direction.y};
    const double top[2] = {size.width - 1.0, size.height - 1.0};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-12) {
            if (p[axis] < 0 || p[axis] > top[axis])
                return false;
            continue;
        }
        double t1 = (0 - p[axis]) / d[axis];
        double t2 = (top[axis] - p[axis]) / d[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    }
    return lo <= hi;
}

EdgeEvidence::EdgeEvidence(const std::vector<cv::Mat>& planes) : m_size(planes.front().size()) {
    for (const cv::Mat& value : planes) {
        EdgePlane plane;
        plane.value = value;
        plane.scale = static_cast<double>(value.cols) / m_size.width;
        // Sobel's kernel weighs 8: scaled by 1/8 it gives levels per plane
        // pixel, and by the scale levels per reduced pixel.
        cv::Sobel(value, plane.gx, CV_32F, 1, 0, 3, plane.scale / 8);
        cv::Sobel(value, plane.gy, CV_32F, 0, 1, 3, plane.scale / 8);
        plane.threshold = std::clamp(NoiseFactor * MedianGradient(plane), MinimumEdge, MaximumEdge);
        m_planes.push_back(std::move(plane));
    }
}

Profile EdgeEvidence::Measure(const SheetLine& line, std::size_t which) const {
    if (!line.pieces.empty())
        return MeasureChain(line, which);
    const EdgePlane& plane = m_planes[which];
    Profile profile;
    double lo = 0, hi = 0;
    if (!ClipLine(line, m_size, lo, hi))
        return profile;
    const cv::Point2d n = line.Normal();
    profile.first = std::ceil(lo);
    const int count = static_cast<int>(std::floor((hi - profile.first) / SampleSpacing)) + 1;
    profile.plus.assign(count + 1, 0);
    profile.minus.assign(count + 1, 0);
    std::vector<double> change(count, 0);
    for (std::vector<double>* sums :
         {&profile.bandPlus, &profile.bandMinus, &profile.greyPlus, &profile.greyMinus})
        sums->reserve(count + 1);
    profile.roughBoth.reserve(count + 1);
    std::array<std::vector<double>, 2> band{std::vector<double>(count), std::vector<double>(count)};
    const std::vector<int> course = Course(line, plane, profile.first, count);
    for (int i = 0; i < count; ++i) {
        const cv::Point2d q =
            line.point + (profile.first + i * SampleSpacing) * line.direction + course[i] * n;
        band[0][i] = Value(plane, q + BandOffset * n);
        band[1][i] = Value(plane, q - BandOffset * n);
        profile.bandPlus.push_back(profile.bandPlus.back() + band[0][i]);
        profile.bandMinus.push_back(profile.bandMinus.back() + band[1][i]);
        const auto rough = [&](int side) {
            return i >= BandStep && std::abs(band[side][i] - band[side][i - BandStep]) > BandJump;
        };
        profile.roughBoth.push_back(profile.roughBoth.back() + (rough(0) && rough(1)));
        // Print is darker than its paper: of two points just off the
        // line, the paler shows the paper, past a rule printed near its edge.
        profile.greyPlus.push_back(
            profile.greyPlus.back() +
            std::max(Value(plane, q + MarginOffset * n), Value(plane, q + MarginFarOffset * n)));
        profile.greyMinus.push_back(
            profile.greyMinus.back() +
            std::max(Value(plane, q - MarginOffset * n), Value(plane, q - MarginFarOffset * n)));
        // The line may sit a pixel or two off the edge's steepest point:
        // the nearest point that shows an edge counts, so that a printed
        // rule just inside the paper's edge does not stand in for it.
        double nearest = 0;
        for (int k = 0; k <= 2 * AcrossReach; ++k) {
            const int offset = (k % 2 == 1 ? -1 : 1) * ((k + 1) / 2); // 0, -1, 1, -2, 2, ...
            const double across = Across(plane, line, q, offset);
            if (std::abs(across) > std::abs(nearest))
                nearest = across;
            if (std::abs(nearest) >= plane.threshold)
                break;
        }
        change[i] = nearest;
    }
    // Averaged over a few samples along the line, the change across it
    // keeps its sign through noise that would flip single samples.
    double window = 0;
    for (int i = 0; i < count; ++i) {
        window += change[i];
        if (i >= AlongWindow)
            window -= change[i - AlongWindow];
        const int centre = i - AlongWindow / 2;
        if (centre < 0)
            continue;
        const double mean = window / AlongWindow;
        profile.plus[centre + 1] = mean >= plane.threshold;
        profile.minus[centre + 1] = mean <= -plane.threshold;
    }
    for (int i = 0; i < count; ++i) {
        profile.plus[i + 1] += profile.plus[i];
        profile.minus[i + 1] += profile.minus[i];
    }
    return profile;
}

Profile EdgeEvidence::MeasureChain(const SheetLine& chain, std::size_t which) const {
    const std::vector<SheetLine>& pieces = chain.pieces;
    std::vector<Profile> parts;
    std::vector<double> bends; // positions along the chain where the pieces meet
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        parts.push_back(Measure(pieces[k], which));
        if (k > 0)
            bends.push_back(chain.At(Bend(pieces[k - 1], pieces[k])));
    }
    // Each sample of the chain is the sample of its piece at the same position
    // along the chain, the first piece reaching back and the last on beyond
    // the chain's ends.
    const auto onPiece = [&](double at, std::size_t& k) {
        k = static_cast<std::size_t>(std::upper_bound(bends.begin(), bends.end(), at) -
                                     bends.begin());
        const SheetLine& piece = pieces[k];
        const double t = (at - chain.At(piece.point)) / piece.direction.dot(chain.direction);
        const double i = std::round((t - parts[k].first) / SampleSpacing);
        return i >= 0 && i < static_cast<double>(parts[k].plus.size()) - 1 ? static_cast<int>(i)
                                                                           : -1;
    };
    const SheetLine& first = pieces.front();
    const SheetLine& last = pieces.back();
    const double lo = std::ceil(chain.At(first.point + parts.front().first * first.direction));
    const double hi = chain.At(last.point + parts.back().Last() * last.direction);
    Profile profile;
    std::size_t k = 0;
    double at = lo;
    while (at <= hi && onPiece(at, k) < 0)
        at += SampleSpacing;
    profile.first = at;
    for (; at <= hi; at += SampleSpacing) {
        const int i = onPiece(at, k);
        if (i < 0)
            break;
        const Profile& part = parts[k];
        const auto add = [i](auto& sums, const auto& from) {
            sums.push_back(sums.back() + from[i + 1] - from[i]);
        };
        add(profile.plus, part.plus);
        add(profile.minus, part.minus);
        add(profile.bandPlus, part.bandPlus);
        add(profile.bandMinus, part.bandMinus);
        add(profile.roughBoth, part.roughBoth);
        add(profile.greyPlus, part.greyPlus);
        add(profile.greyMinus, part.greyMinus);
    }
    return profile;
}

// The edge shares of the stretch from position `from` to `to` of a line.
Shares Stretch(const Profile& profile, double from, double to) {
    Shares shares;
    from = std::max(from, profile.first);
    to = std::min(to, profile.Last());
    if (to < from)
        return shares;
    const auto i0 = static_cast<std::size_t>(std::ceil((from - profile.first) / SampleSpacing));
    const auto i1 = static_cast<std::size_t>(std::floor((to - profile.first) / SampleSpacing));
    if (i1 < i0)
        return shares;
    const double count = static_cast<double>(i1 - i0 + 1);
    shares.plus = (profile.plus[i1 + 1] - profile.plus[i0]) / count;
    shares.minus = (profile.minus[i1 + 1] - profile.minus[i0]) / count;
    shares.bandPlus = (profile.bandPlus[i1 + 1] - profile.bandPlus[i0]) / count;
    shares.bandMinus = (profile.bandMinus[i1 + 1] - profile.bandMinus[i0]) / count;
    shares.roughBoth = (profile.roughBoth[i1 + 1] - profile.roughBoth[i0]) / count;
    shares.greyPlus = (profile.greyPlus[i1 + 1] - profile.greyPlus[i0]) / count;
    shares.greyMinus = (profile.greyMinus[i1 + 1] - profile.greyMinus[i0]) / count;
    shares.seen = count;
    return shares;
}

// The evidence for the side of a line from position ta to position tb.
