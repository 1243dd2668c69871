#include "page/PaperEstimate.h"

#include "page/PageScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Millimetres of paper per reduced pixel: fine enough to follow a shadow's
// soft edge, coarse enough that a line of text averages to little more than
// a light grey.
constexpr double ReducedPixelMm = 0.7;
// The closing's square: wider than the strokes of body text and the gaps
// inside its letters, so that every point of a line of text is within reach
// of clean paper.
constexpr double ClosingMm = 3;
// The median's square: a mark is removed where it covers less than half of
// the square around each of its points, so this is about twice the size of
// the largest logo or stamp expected.
constexpr double MedianMm = 42;
// The blur after the median: the standard deviation.
constexpr double SmoothMm = 1.5;
// Under a shade: a closing darker than this share of the estimate. Plain
// paper beside text closes to within a few per cent of it.
constexpr double ShadeShare = 0.9;
// Whiten and grey keep samples up to this share of their paper as the
// division leaves them: ink, print in grey, pencil.
constexpr float InkKnee = 0.65f;
constexpr float InkDarker = 0.12f;
// A picture on the page: its closing darker than this share of the paper
// around it, at least this wide and high (a smaller one the median removes,
// as a logo or a stamp), with a border that steps from the paper to it
// within a few reduced pixels: the steepest slope just across its border,
// in the mean, at least this share of its contrast per reduced pixel. The
// borders of printed pictures and of a card's watermark and stripe gave 0.24
// to 0.45 on real photos, the soft shadows and fall-off of light on rendered
// photos 0.15 to 0.22.
constexpr double PictureShare = 0.8;
constexpr double PictureMm = 20;
constexpr double PictureEdge = 0.24;
// The darkest paper the estimate takes (0 to 255): a black page is not
// stretched without bound.
constexpr float DarkestPaper = 8;

// The grey of a reduced pixel of one or three channels, from 32-bit floats.
cv::Mat GreyOf(const cv::Mat& picture) {
    if (picture.channels() == 1)
        return picture;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The level (0 to 1) of a sample whose share of its paper is `share`: below
// InkKnee a little darker than the share, by InkDarker of it at black and
// less towards the knee, so that ink is at least as dark as the division by
// the paper makes it where the estimate errs a little on the light side;
// from the knee a smooth rise to white at PaperWhite, which takes the
// paper's noise and its small errors. Without branches, for the compiler to
// vectorise.
inline float InkTone(float share) {
    constexpr float perKnee = 1 / InkKnee;
    constexpr float perRise = 1 / (PaperEstimate::PaperWhite - InkKnee);
    const float darker = share * (1 - InkDarker * std::max(0.0f, 1 - share * perKnee));
    const float t = std::min(std::max((share - InkKnee) * perRise, 0.0f), 1.0f);
    return std::min(darker + (1 - darker) * t * t * (3 - 2 * t), 1.0f);
}

// The largest odd window that still fits the picture's longer side.
int FitWindow(int window, cv::Size picture) {
    const int longest = std::max(picture.width, picture.height);
    return std::min(window, longest % 2 ? longest : longest - 1);
}

} // namespace

ReducedPage Reduce(const cv::Mat& page) {
    // A power of two near the wanted factor, so that the page is reduced by
    // halving, which the image library does several times faster than one
    // reduction by the whole factor.
    const double wanted = std::max(1.0, ReducedPixelMm * PageScale(page.size()).pixelsPerMm);
    int factor = 1 << static_cast<int>(std::lround(std::log2(wanted)));
    while (factor > 1 && (page.cols < factor || page.rows < factor))
        factor /= 2;
    ReducedPage result{factor == 1 ? page.clone() : page, factor, page.size()};
    for (int f = 1; f < factor; f *= 2) {
        const cv::Mat& whole = result.picture;
        const cv::Mat even = whole(cv::Rect(0, 0, whole.cols / 2 * 2, whole.rows / 2 * 2));
        cv::Mat half;
        cv::resize(even, half, {whole.cols / 2, whole.rows / 2}, 0, 0, cv::INTER_AREA);
        result.picture = half;
    }
    return result;
}

PaperEstimate::PaperEstimate(ReducedPage reduced) : m_reduced(std::move(reduced)) {
    const cv::Mat& small = m_reduced.picture;
    const double perMm = PageScale(m_reduced.page).pixelsPerMm / m_reduced.factor;

    const int closing = OddWindow(ClosingMm * perMm);
    cv::Mat paper;
    cv::morphologyEx(small, paper, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}), {-1, -1}, 1,
                     cv::BORDER_REPLICATE);
    m_closed = paper;
    // The median's window is wide and its result smooth, so it runs on a copy
    // of half the size again, and comes back up by bilinear interpolation.
    const bool halve = small.cols >= 64 && small.rows >= 64;
    cv::Mat coarse = paper;
    if (halve)
        cv::resize(paper, coarse, {small.cols / 2, small.rows / 2}, 0, 0, cv::INTER_AREA);
    const int median = FitWindow(OddWindow(MedianMm * perMm / (halve ? 2 : 1)), coarse.size());
    if (median >= 3)
        cv::medianBlur(coarse, coarse, median);
    coarse.convertTo(m_paper, CV_32F);
    if (halve)
        cv::resize(m_paper, m_paper, small.size(), 0, 0, cv::INTER_LINEAR);
    const double sigma = SmoothMm * perMm;
    if (sigma >= 0.5)
        cv::GaussianBlur(m_paper, m_paper, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);

    cv::max(m_paper, DarkestPaper, m_paper);
    cv::divide(255.0 / PaperWhite, m_paper, m_gain);
}

PaperEstimate PaperEstimate::UnderShades(double floor) const {
    PaperEstimate local = *this;
    // The shade's level reaches one reduced pixel beyond it, so that its own
    // edge, which the reduced pixels mix with the paper beside it, is taken
    // for shade too.
    cv::Mat shade;
    cv::erode(m_closed, shade, cv::Mat(), {-1, -1}, 1, cv::BORDER_REPLICATE);
    shade.convertTo(shade, CV_32F);
    // New matrices: the copy shares its estimate's with this one.
    // Where the closing is within ShadeShare of the estimate, the paper is
    // plain and the estimate is kept: faint strokes stay as dark against it.
    cv::Mat under = m_paper.clone();
    cv::Mat shaded;
    cv::compare(shade, m_paper * ShadeShare, shaded, cv::CMP_LT);
    shade.copyTo(under, shaded);
    cv::max(under, m_paper * floor, under);
    local.m_paper = under;
    local.m_gain = cv::Mat();
    cv::divide(255.0 / PaperWhite, under, local.m_gain);
    return local;
}

cv::Mat PaperEstimate::ReducedPictures() const {
    const double perMm = PageScale(m_reduced.page).pixelsPerMm / m_reduced.factor;
    cv::Mat closed;
    m_closed.convertTo(closed, CV_32F);
    const cv::Mat grey = GreyOf(closed);
    cv::Mat pictures(grey.size(), CV_8UC1, cv::Scalar(0));
    // The paper around each point: the brightest closing within half the
    // median's window.
    const int reach = OddWindow(MedianMm / 2 * perMm);
    cv::Mat around;
    cv::dilate(grey, around, cv::getStructuringElement(cv::MORPH_RECT, {reach, reach}), {-1, -1}, 1,
               cv::BORDER_REPLICATE);
    cv::Mat dark;
    cv::compare(grey, around * PictureShare, dark, cv::CMP_LT);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 4, CV_32S);
    const int least = static_cast<int>(std::lround(PictureMm * perMm));
    std::vector<unsigned char> candidate(std::size_t(count), 0);
    bool any = false;
    for (int k = 1; k < count; ++k) {
        candidate[std::size_t(k)] = stats.at<int>(k, cv::CC_STAT_WIDTH) >= least &&
                                    stats.at<int>(k, cv::CC_STAT_HEIGHT) >= least;
        any = any || candidate[std::size_t(k)];
    }
    if (!any)
        return pictures;
    // The slope at each region's border against its contrast with the paper.
    cv::Mat dx, dy, slope;
    cv::Sobel(grey, dx, CV_32F, 1, 0, 3, 0.125, 0, cv::BORDER_REPLICATE);
    cv::Sobel(grey, dy, CV_32F, 0, 1, 3, 0.125, 0, cv::BORDER_REPLICATE);
    cv::magnitude(dx, dy, slope);
    std::vector<double> border(std::size_t(count), 0), borderCount(border.size(), 0),
        contrast(border.size(), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < labels.cols; ++x) {
            const int k = label[x];
            if (!candidate[std::size_t(k)])
                continue;
            contrast[std::size_t(k)] += around.at<float>(y, x) - grey.at<float>(y, x);
            const bool edge = x == 0 || y == 0 || x + 1 == labels.cols || y + 1 == labels.rows ||
                              label[x - 1] != k || label[x + 1] != k ||
                              labels.at<int>(y - 1, x) != k || labels.at<int>(y + 1, x) != k;
            if (edge) {
                // The steepest slope just across the border.
                float steepest = 0;
                for (int v = std::max(0, y - 1); v <= std::min(labels.rows - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(labels.cols - 1, x + 1); ++u)
                        steepest = std::max(steepest, slope.at<float>(v, u));
                border[std::size_t(k)] += steepest;
                ++borderCount[std::size_t(k)];
            }
        }
    }
    for (int k = 1; k < count; ++k) {
        if (!candidate[std::size_t(k)] || borderCount[std::size_t(k)] == 0)
            continue;
        const double meanContrast = contrast[std::size_t(k)] / stats.at<int>(k, cv::CC_STAT_AREA);
        if (border[std::size_t(k)] / borderCount[std::size_t(k)] < PictureEdge * meanContrast)
            continue;
        pictures.setTo(255, labels == k);
    }
    return pictures;
}

PaperEstimate PaperEstimate::AroundPictures() const {
    cv::Mat pictures = ReducedPictures();
    if (cv::countNonZero(pictures) == 0)
        return *this;
    const double perMm = PageScale(m_reduced.page).pixelsPerMm / m_reduced.factor;
    const int reach = OddWindow(MedianMm / 2 * perMm);
    cv::Mat closed;
    m_closed.convertTo(closed, CV_32F);

    // Under the pictures, the paper's level filled in from the closing
    // beside them; around them, where the median's window reached into them,
    // the same, blended into the estimate over the window's half.
    // The fill is a mean of the paper beside them weighted by nearness (two
    // box filters as wide as the median's window, over the closing where it
    // is paper and over the weights), which reaches the middle of a picture
    // as wide as the window.
    cv::dilate(pictures, pictures, cv::Mat(), {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat weight;
    cv::Mat(pictures == 0).convertTo(weight, CV_32F, 1.0 / 255);
    cv::Mat weighted = closed.mul(m_paper.channels() == 3 ? [&] {
        cv::Mat three;
        cv::cvtColor(weight, three, cv::COLOR_GRAY2BGR);
        return three;
    }()
                                                          : weight);
    const int box = 2 * reach + 1;
    for (int pass = 0; pass < 2; ++pass) {
        cv::blur(weighted, weighted, {box, box}, {-1, -1}, cv::BORDER_REPLICATE);
        cv::blur(weight, weight, {box, box}, {-1, -1}, cv::BORDER_REPLICATE);
    }
    cv::max(weight, 1e-6, weight);
    if (m_paper.channels() == 3)
        cv::cvtColor(weight, weight, cv::COLOR_GRAY2BGR);
    cv::Mat filled;
    cv::divide(weighted, weight, filled);
    cv::Mat zone;
    cv::dilate(pictures, zone, cv::getStructuringElement(cv::MORPH_RECT, {reach, reach}), {-1, -1},
               1, cv::BORDER_CONSTANT, cv::Scalar(0));
    zone.convertTo(zone, CV_32F, 1.0 / 255);
    cv::GaussianBlur(zone, zone, {0, 0}, reach / 4.0, reach / 4.0, cv::BORDER_REPLICATE);
    cv::Mat under;
    pictures.convertTo(under, CV_32F, 1.0 / 255);
    cv::max(zone, under, zone);
    if (m_paper.channels() == 3)
        cv::cvtColor(zone, zone, cv::COLOR_GRAY2BGR);
    PaperEstimate local = *this;
    cv::Mat paper = m_paper.mul(cv::Scalar::all(1) - zone) + filled.mul(zone);
    cv::max(paper, DarkestPaper, paper);
    local.m_paper = paper;
    local.m_gain = cv::Mat();
    cv::divide(255.0 / PaperWhite, paper, local.m_gain);
    return local;
}

cv::Mat PaperEstimate::Whiten(const cv::Mat& page) const {
    return Whiten(page, cv::Rect(0, 0, page.cols, page.rows));
}

cv::Mat PaperEstimate::Whiten(const cv::Mat& page, cv::Rect area) const {
    area &= cv::Rect(0, 0, page.cols, page.rows);
    cv::Mat result(area.size(), page.type());
    WhitenInto(page, area, result, false);
    return result;
}

void PaperEstimate::WhitenInPlace(cv::Mat& page) const {
    WhitenInto(page, cv::Rect(0, 0, page.cols, page.rows), page, false);
}

cv::Mat PaperEstimate::WhitenKeepingInk(const cv::Mat& page) const {
    return WhitenKeepingInk(page, cv::Rect(0, 0, page.cols, page.rows));
}

cv::Mat PaperEstimate::WhitenKeepingInk(const cv::Mat& page, cv::Rect area) const {
    area &= cv::Rect(0, 0, page.cols, page.rows);
    cv::Mat result(area.size(), page.type());
    WhitenInto(page, area, result, true);
    return result;
}

void PaperEstimate::WhitenInto(const cv::Mat& page, cv::Rect area, cv::Mat& result,
                               bool keepInk) const {
    CV_Assert(page.depth() == CV_8U && page.channels() == m_gain.channels() &&
              page.size() == m_reduced.page && result.size() == area.size() &&
              result.type() == page.type());
    const int channels = page.channels();
    const int factor = m_reduced.factor;
    const auto reducedAt = [&](int position, int count) {
        return std::clamp((position + 0.5f) / factor - 0.5f, 0.0f, count - 1.0f);
    };

    // Each page row mixes the two reduced rows around it; the reduced rows
    // that the area's rows need, [first, last], are first interpolated across
    // the area's columns.
    const auto rowAt = [&](int y) {
        const float at = reducedAt(area.y + y, m_gain.rows);
        const int upper = static_cast<int>(at);
        return std::tuple{upper, std::min(upper + 1, m_gain.rows - 1), at - upper};
    };
    const int first = std::get<0>(rowAt(0));
    const int last = std::get<1>(rowAt(std::max(0, area.height - 1)));
    std::vector<int> left(static_cast<std::size_t>(area.width)), right(left.size());
    std::vector<float> share(left.size());
    for (int x = 0; x < area.width; ++x) {
        const float at = reducedAt(area.x + x, m_gain.cols);
        left[x] = static_cast<int>(at);
        right[x] = std::min(left[x] + 1, m_gain.cols - 1);
        share[x] = at - left[x];
    }
    cv::Mat across(last - first + 1, area.width * channels, CV_32F);
    for (int r = first; r <= last; ++r) {
        const float* gain = m_gain.ptr<float>(r);
        float* row = across.ptr<float>(r - first);
        for (int x = 0; x < area.width; ++x) {
            const float* a = gain + left[x] * channels;
            const float* b = gain + right[x] * channels;
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = a[c] + share[x] * (b[c] - a[c]);
        }
    }

    cv::parallel_for_(cv::Range(0, area.height), [&](const cv::Range& rows) {
        // A local count, which the writes through `out` cannot alias.
        const int samples = area.width * channels;
        for (int y = rows.start; y < rows.end; ++y) {
            const auto [upper, lower, t] = rowAt(y);
            const float* a = across.ptr<float>(upper - first);
            const float* b = across.ptr<float>(lower - first);
            const uchar* in = page.ptr<uchar>(area.y + y) + area.x * channels;
            uchar* out = result.ptr<uchar>(y);
            if (keepInk) {
                // The gain makes PaperWhite of the paper 255.
                const float toShare = PaperWhite / 255;
                for (int i = 0; i < samples; ++i) {
                    const float gain = a[i] + t * (b[i] - a[i]);
                    const float level = InkTone(in[i] * gain * toShare) * 255 + 0.5f;
                    out[i] = static_cast<uchar>(static_cast<int>(level));
                }
                continue;
            }
            for (int i = 0; i < samples; ++i) {
                const float gain = a[i] + t * (b[i] - a[i]);
                const float level = std::min(in[i] * gain + 0.5f, 255.0f);
                out[i] = static_cast<uchar>(static_cast<int>(level));
            }
        }
    });
}

cv::Mat PaperEstimate::ReducedWhitened() const {
    cv::Mat whitened;
    m_reduced.picture.convertTo(whitened, CV_32F, 1.0 / 255);
    cv::multiply(whitened, m_gain, whitened);
    cv::min(whitened, 1.0, whitened);
    return whitened;
}

cv::Mat PaperEstimate::ReducedPaper() const {
    cv::Mat picture;
    m_reduced.picture.convertTo(picture, CV_32F);
    cv::Mat paper;
    cv::compare(GreyOf(picture), GreyOf(m_paper) * PaperShare, paper, cv::CMP_GE);
    return paper;
}

std::vector<cv::Point> PaperEstimate::PaperPoints() const {
    cv::Mat paper = ReducedPaper();
    if (cv::countNonZero(paper) == 0)
        paper.setTo(255);
    const int factor = m_reduced.factor;
    std::vector<cv::Point> points;
    points.reserve(paper.total());
    for (int r = 0; r < paper.rows; ++r) {
        const uchar* row = paper.ptr<uchar>(r);
        for (int c = 0; c < paper.cols; ++c) {
            if (row[c])
                points.emplace_back(c * factor + factor / 2, r * factor + factor / 2);
        }
    }
    return points;
}

std::optional<double> MedianGrey(const cv::Mat& page, const std::vector<cv::Point>& points) {
    if (points.empty())
        return std::nullopt;
    std::array<std::size_t, 256> counts{};
    const int channels = page.channels();
    for (const cv::Point& p : points) {
        const uchar* v = page.ptr<uchar>(p.y) + p.x * channels;
        // The weights of BT.601 luma, as OpenCV's grey conversion uses them.
        const int grey = channels == 1
                             ? v[0]
                             : static_cast<int>(0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2] + 0.5);
        ++counts[std::min(grey, 255)];
    }
    const std::size_t half = points.size() / 2;
    std::size_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += counts[level];
        if (seen > half)
            return level;
    }
    return 255;
}
