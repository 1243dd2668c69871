#include "page/ColourMarks.h"

#include "page/PageScale.h"

#include <algorithm>
#include <cmath>

#include <mutex>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Chroma above the paper's that makes a reduced pixel colour. A reduced pixel
// mixes a stroke with the paper beside it, so this is lower than for single
// page pixels.
constexpr double ReducedChromaStep = 15;
// Chroma above the paper's that makes a page pixel colour: well beyond the
// colour noise of a phone's picture after JPEG compression.
constexpr double PixelChromaStep = 25;
// The least piece of colour at reduced scale that counts, in square
// millimetres: where JPEG's colour bleeds beside black print, single reduced
// pixels pass the step; a stroke of coloured ink makes a piece of several.
constexpr double MinPieceMm2 = 1;
// How far around the colour found at reduced scale page pixels are looked at.
constexpr double ReachMm = 1.5;

// The image library makes its tables for Lab on first use, without a lock:
// two threads that start at once both make them, and one set is lost. They
// are made here once, before any page is converted.
void MakeLabTables() {
    static std::once_flag made;
    std::call_once(made, [] {
        cv::Mat lab;
        cv::cvtColor(cv::Mat(1, 1, CV_32FC3, cv::Scalar::all(0.5)), lab, cv::COLOR_BGR2Lab);
        cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(128)), lab, cv::COLOR_BGR2Lab);
    });
}

// The chroma of each pixel of a BGR picture of 32-bit floats from 0 to 1.
cv::Mat Chroma(const cv::Mat& bgr) {
    MakeLabTables();
    cv::Mat lab;
    cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
    cv::Mat planes[3];
    cv::split(lab, planes);
    cv::Mat chroma;
    cv::magnitude(planes[1], planes[2], chroma);
    return chroma;
}

double Median(const cv::Mat& values, const cv::Mat& mask) {
    std::vector<float> chosen;
    chosen.reserve(values.total());
    for (int y = 0; y < values.rows; ++y) {
        const float* v = values.ptr<float>(y);
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < values.cols; ++x) {
            if (m[x])
                chosen.push_back(v[x]);
        }
    }
    if (chosen.empty())
        return 0;
    const auto middle = chosen.begin() + static_cast<std::ptrdiff_t>(chosen.size() / 2);
    std::nth_element(chosen.begin(), middle, chosen.end());
    return *middle;
}

} // namespace

ColourMarks::ColourMarks(const PaperEstimate& paper) : m_paper(paper) {
    CV_Assert(paper.Reduced().picture.channels() == 3);
    const cv::Mat chroma = Chroma(paper.ReducedWhitened());
    m_paperChroma = Median(chroma, paper.ReducedPaper());

    cv::Mat colour;
    cv::compare(chroma, m_paperChroma + ReducedChromaStep, colour, cv::CMP_GT);
    const int factor = paper.Reduced().factor;
    const PageScale scale(paper.Reduced().page);
    const double pixelMm2 = factor * factor / scale.Area(1);
    const int reach = scale.Pixels(ReachMm);
    cv::Mat labels, stats, centres;
    const int count = cv::connectedComponentsWithStats(colour, labels, stats, centres, 8, CV_32S);
    const cv::Rect page(0, 0, paper.Reduced().page.width, paper.Reduced().page.height);
    for (int label = 1; label < count; ++label) {
        const int* s = stats.ptr<int>(label);
        const double areaMm2 = s[cv::CC_STAT_AREA] * pixelMm2;
        if (areaMm2 < MinPieceMm2)
            continue;
        m_areaMm2 += areaMm2;
        const cv::Rect region(
            s[cv::CC_STAT_LEFT] * factor - reach, s[cv::CC_STAT_TOP] * factor - reach,
            s[cv::CC_STAT_WIDTH] * factor + 2 * reach, s[cv::CC_STAT_HEIGHT] * factor + 2 * reach);
        m_regions.push_back(region & page);
    }
}

namespace {

// The colour of a set of pixels, summed in Lab's a and b: all of them, and
// those whose own chroma is beyond the least.
struct Tally {
    double a = 0, b = 0;
    int count = 0;
    double colourA = 0, colourB = 0;
    int colourCount = 0;

    void Add(int pa, int pb, bool coloured) {
        a += pa;
        b += pb;
        ++count;
        if (coloured) {
            colourA += pa;
            colourB += pb;
            ++colourCount;
        }
    }
    // Whether the mean colour is at least `least` in chroma; or, for a stamp
    // over print, whether `share` of the pixels are coloured and their mean
    // colour is.
    bool Coloured(double least, double share) const {
        const auto strong = [&](double sa, double sb, int n) {
            return n > 0 && sa * sa + sb * sb >= least * least * n * n;
        };
        return strong(a, b, count) ||
               (colourCount >= share * count && strong(colourA, colourB, colourCount));
    }
};

// What is known of one mark: the colour of its ink, of its ink's inside
// (the ink with ink all round it), and of all its pixels.
struct MarkTally {
    Tally ink, inside, all;
};

} // namespace

namespace {

// One region around colour found at reduced scale: its whitened pixels, its
// marks' labels, what is known of each mark and whether it is coloured.
struct RegionMarks {
    cv::Rect region;
    cv::Mat whitened, labels;
    cv::Mat tinted; // 255 where a pixel has at least half the least chroma
    std::vector<MarkTally> tallies;
    std::vector<uchar> coloured;
};

// The pixels a mark is judged by: the inside of its ink, all its ink where it
// has no inside, all its pixels where it has no ink.
const Tally& Judged(const MarkTally& tally) {
    return tally.inside.count > 0 ? tally.inside : tally.ink.count > 0 ? tally.ink : tally.all;
}

// Labels the marks of `region` and tallies their colours.
RegionMarks TallyRegion(const cv::Rect& region, const cv::Mat& whitened, const cv::Mat& ink,
                        int leastSquare) {
    RegionMarks marks{region, whitened, {}, cv::Mat(region.size(), CV_8UC1), {}, {}};
    MakeLabTables();
    cv::Mat lab;
    cv::cvtColor(whitened, lab, cv::COLOR_BGR2Lab);
    const cv::Mat inkHere = ink(region);
    cv::Mat inside;
    cv::erode(inkHere, inside, cv::Mat(), {-1, -1}, 1, cv::BORDER_REPLICATE);
    cv::Mat colour(region.size(), CV_8UC1);
    for (int y = 0; y < region.height; ++y) {
        const uchar* l = lab.ptr<uchar>(y);
        uchar* c = colour.ptr<uchar>(y);
        uchar* t = marks.tinted.ptr<uchar>(y);
        for (int x = 0; x < region.width; ++x) {
            // 8-bit Lab holds a and b offset by 128, in their own units.
            const int a = l[3 * x + 1] - 128, b = l[3 * x + 2] - 128;
            c[x] = a * a + b * b >= leastSquare ? 255 : 0;
            t[x] = 4 * (a * a + b * b) >= leastSquare ? 255 : 0;
        }
    }
    const int count = cv::connectedComponents(inkHere | colour, marks.labels, 8, CV_32S);
    marks.tallies.resize(static_cast<std::size_t>(count));
    for (int y = 0; y < region.height; ++y) {
        const int* label = marks.labels.ptr<int>(y);
        const uchar* i = inkHere.ptr<uchar>(y);
        const uchar* in = inside.ptr<uchar>(y);
        const uchar* c = colour.ptr<uchar>(y);
        const uchar* l = lab.ptr<uchar>(y);
        for (int x = 0; x < region.width; ++x) {
            MarkTally& tally = marks.tallies[static_cast<std::size_t>(label[x])];
            const int a = l[3 * x + 1] - 128, b = l[3 * x + 2] - 128;
            tally.all.Add(a, b, c[x] != 0);
            if (i[x])
                tally.ink.Add(a, b, c[x] != 0);
            if (in[x])
                tally.inside.Add(a, b, c[x] != 0);
        }
    }
    marks.coloured.assign(marks.tallies.size(), 0);
    return marks;
}

} // namespace

bool ColourMarks::Paint(const cv::Mat& page, const cv::Mat& ink, cv::Mat& picture) const {
    CV_Assert(page.type() == CV_8UC3 && picture.type() == CV_8UC3 && ink.type() == CV_8UC1 &&
              page.size() == picture.size() && page.size() == ink.size());
    const double least = m_paperChroma + PixelChromaStep;
    const int leastSquare = static_cast<int>(std::ceil(least * least));
    const double leastSpeck = std::max(2.0, PageScale(page.size()).Area(ColourSpeckMm2));

    // Each mark, its ink and the colour beside it together, is judged as a
    // whole by the colour of the inside of its ink: a lens's fringes of
    // colour lie along the edges of a black stroke, and where they reach in
    // they have opposite colours on the two sides, which cancel out.
    std::vector<RegionMarks> regions;
    // Of the coloured marks' ink: the sums of a and b, of the pixels, and of
    // each mark's chroma times its pixels.
    double hueA = 0, hueB = 0, hueCount = 0, chromaSum = 0;
    for (const cv::Rect& region : m_regions) {
        RegionMarks marks = TallyRegion(region, m_paper.Whiten(page, region), ink, leastSquare);
        for (std::size_t k = 1; k < marks.tallies.size(); ++k) {
            const MarkTally& tally = marks.tallies[k];
            const Tally& judged = Judged(tally);
            marks.coloured[k] = judged.Coloured(least, ColourShare) &&
                                (tally.ink.count > 0 || tally.all.count >= leastSpeck);
            if (marks.coloured[k] && tally.ink.count > 0) {
                hueA += judged.a;
                hueB += judged.b;
                hueCount += judged.count;
                chromaSum += std::hypot(judged.a, judged.b);
            }
        }
        regions.push_back(std::move(marks));
    }
    // Where the coloured marks share one colour (one pen), every mark of the
    // page is looked at again, and one of that colour, weaker, is taken for
    // the same pen: the words a pen wrote come out alike, not some coloured
    // and some black, also where too little colour was seen at reduced scale.
    if (hueCount > 0 && std::hypot(hueA, hueB) >= OneColour * chromaSum) {
        const double a = hueA / hueCount, b = hueB / hueCount;
        const double strength = std::hypot(a, b);
        const double ua = a / strength, ub = b / strength;
        const cv::Rect whole(0, 0, page.cols, page.rows);
        RegionMarks marks = TallyRegion(whole, m_paper.Whiten(page), ink, leastSquare);
        for (std::size_t k = 1; k < marks.tallies.size(); ++k) {
            const MarkTally& tally = marks.tallies[k];
            const Tally& judged = Judged(tally);
            if (tally.ink.count == 0) {
                marks.coloured[k] =
                    judged.Coloured(least, ColourShare) && tally.all.count >= leastSpeck;
                continue;
            }
            const double ma = judged.a / judged.count, mb = judged.b / judged.count;
            const double along = ma * ua + mb * ub, across = std::abs(ma * ub - mb * ua);
            marks.coloured[k] = judged.Coloured(least, ColourShare) ||
                                (along >= SamePenShare * least && across <= along / 2);
        }
        regions.clear();
        regions.push_back(std::move(marks));
    }

    // A coloured mark is painted in its whitened colour where it has some
    // colour of its own, or is no ink; its ink without colour (print or
    // pencil that the mark touches, under a stamp) stays black.
    bool painted = false;
    for (const RegionMarks& marks : regions) {
        const cv::Rect& region = marks.region;
        for (int y = 0; y < region.height; ++y) {
            const int* label = marks.labels.ptr<int>(y);
            const uchar* w = marks.whitened.ptr<uchar>(y);
            const uchar* t = marks.tinted.ptr<uchar>(y);
            const uchar* i = ink.ptr<uchar>(region.y + y) + region.x;
            uchar* out = picture.ptr<uchar>(region.y + y) + region.x * 3;
            for (int x = 0; x < region.width; ++x) {
                if (!marks.coloured[static_cast<std::size_t>(label[x])] || (i[x] && !t[x]))
                    continue;
                out[3 * x] = w[3 * x];
                out[3 * x + 1] = w[3 * x + 1];
                out[3 * x + 2] = w[3 * x + 2];
                painted = true;
            }
        }
    }
    return painted;
}
