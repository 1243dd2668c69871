#include "bench/page/PageRender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr double PageWidthMm = 210;

// A mark drawn on a canvas of its own: its coverage of each pixel (8 bits,
// anti-aliased) and the colour of its ink, which multiplies what lies under it.
struct Layer {
    cv::Mat coverage;
    cv::Scalar ink; // BGR
};

class Drawing {
  public:
    Drawing(cv::Size size, std::uint32_t seed)
        : m_size(size), m_rng(seed), m_mm(size.width / PageWidthMm) {}

    int Px(double mm) const { return static_cast<int>(std::lround(mm * m_mm)); }
    int Thick(double mm) const { return std::max(1, Px(mm)); }
    cv::RNG& Rng() { return m_rng; }

    Layer& NewLayer(cv::Scalar ink) {
        m_layers.push_back({cv::Mat::zeros(m_size, CV_8UC1), ink});
        return m_layers.back();
    }
    std::vector<Layer>& Layers() { return m_layers; }

    std::string Word() {
        static const std::array<const char*, 24> syllables{
            "ta", "ren", "mo",  "li", "sar", "ve", "qu",  "on", "del", "pri", "ca", "ust",
            "ne", "bo",  "fra", "gi", "ent", "ho", "mis", "ar", "lo",  "tem", "du", "xa"};
        std::string word;
        const int count = m_rng.uniform(1, 4);
        for (int k = 0; k < count; ++k)
            word += syllables[static_cast<std::size_t>(m_rng.uniform(0, int(syllables.size())))];
        if (m_rng.uniform(0, 8) == 0)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    }

    // A line of words from `left` to at most `right` (page pixels) on the
    // baseline `y`; the words end with full stops and commas now and then.
    void TextLine(cv::Mat& canvas, int left, int right, int y, int font, double scale,
                  int thickness) {
        int x = left;
        const int space = cv::getTextSize(" ", font, scale, thickness, nullptr).width;
        for (;;) {
            std::string word = Word();
            const int mark = m_rng.uniform(0, 10);
            if (mark == 0)
                word += ".";
            else if (mark == 1)
                word += ",";
            const int width = cv::getTextSize(word, font, scale, thickness, nullptr).width;
            if (x + width > right)
                break;
            cv::putText(canvas, word, {x, y}, font, scale, 255, thickness, cv::LINE_AA);
            x += width + space;
        }
    }

  private:
    cv::Size m_size;
    cv::RNG m_rng;
    double m_mm;
    std::vector<Layer> m_layers;
};

constexpr std::array<int, 3> BodyFonts{cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX,
                                       cv::FONT_HERSHEY_COMPLEX};

// Where each mark is among the layers.
struct Which {
    std::size_t print = 0, faint = 0, pencil = 0, stamp = 0, logo = 0, signature = 0;
    bool colour = false;
};

// Draws the page's marks as layers: print, a faint line of print, the pencil
// line and, for a page with colour, the logo, the stamp and the signature.
Which DrawPage(Drawing& d, bool colour) {
    cv::RNG& rng = d.Rng();
    Which which;
    which.colour = colour;
    const cv::Scalar black(28, 26, 24);
    d.NewLayer(black);
    which.print = 0;
    d.NewLayer(cv::Scalar(150, 150, 150));
    which.faint = 1;
    d.NewLayer(cv::Scalar(153, 153, 153));
    which.pencil = 2;
    // The layers are kept by index: adding layers moves them in memory.
    const auto canvas = [&](std::size_t index) -> cv::Mat& { return d.Layers()[index].coverage; };

    const int left = d.Px(22), right = d.Px(188);
    const int body = BodyFonts[static_cast<std::size_t>(rng.uniform(0, int(BodyFonts.size())))];

    // The heading, beside the logo's place.
    const int headingThickness = d.Thick(0.8);
    const double headingScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_DUPLEX, d.Px(7), headingThickness);
    cv::putText(canvas(which.print), d.Word() + " " + d.Word() + " " + d.Word(),
                {d.Px(46), d.Px(31)}, cv::FONT_HERSHEY_DUPLEX, headingScale, 255, headingThickness,
                cv::LINE_AA);
    const int subThickness = d.Thick(0.35);
    const double subScale = cv::getFontScaleFromHeight(body, d.Px(3.5), subThickness);
    d.TextLine(canvas(which.print), d.Px(46), right, d.Px(40), body, subScale, subThickness);

    // Paragraphs of body text at about 11 points, a faint line in the last.
    const double cap = rng.uniform(2.2, 2.8);
    const int thickness = d.Thick(rng.uniform(0.22, 0.3));
    const double scale = cv::getFontScaleFromHeight(body, d.Px(cap), thickness);
    const double pitch = cap * rng.uniform(2.1, 2.5);
    double y = 58;
    int pencilY = 0;
    for (int paragraph = 0; paragraph < 3; ++paragraph) {
        const int lines = rng.uniform(7, 10);
        for (int line = 0; line < lines; ++line) {
            const bool faint = paragraph == 2 && line == lines - 1;
            d.TextLine(canvas(faint ? which.faint : which.print), left + (line == 0 ? d.Px(8) : 0),
                       line == lines - 1 ? d.Px(120) : right, d.Px(y), body, scale, thickness);
            y += pitch;
        }
        y += paragraph == 1 ? 12 : pitch;
        if (paragraph == 1)
            pencilY = d.Px(y - 6 - pitch);
    }
    // A pencil line across the gap after the second paragraph, a little
    // sloped, as drawn by hand with a ruler.
    cv::line(canvas(which.pencil), {d.Px(30), pencilY},
             {d.Px(170), pencilY + d.Px(rng.uniform(-2.0, 2.0))}, 255, d.Thick(0.3), cv::LINE_AA);

    // Small print at about six points near the foot of the page.
    const int smallThickness = d.Thick(0.15);
    const double smallScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SIMPLEX, d.Px(1.4), smallThickness);
    for (int line = 0; line < 4; ++line) {
        d.TextLine(canvas(which.print), left, right, d.Px(262 + 3.2 * line),
                   cv::FONT_HERSHEY_SIMPLEX, smallScale, smallThickness);
    }

    if (!colour)
        return which;

    // The logo: a blue disc with a white letter, and a bar beside it.
    d.NewLayer(cv::Scalar(175, 95, 20));
    which.logo = d.Layers().size() - 1;
    cv::Mat& logo = canvas(which.logo);
    const cv::Point centre(d.Px(30), d.Px(27));
    cv::circle(logo, centre, d.Px(8), 255, cv::FILLED, cv::LINE_AA);
    const int letterThickness = d.Thick(1.2);
    const double letterScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_DUPLEX, d.Px(8), letterThickness);
    const cv::Size letter =
        cv::getTextSize("Z", cv::FONT_HERSHEY_DUPLEX, letterScale, letterThickness, nullptr);
    cv::putText(logo, "Z", {centre.x - letter.width / 2, centre.y + letter.height / 2},
                cv::FONT_HERSHEY_DUPLEX, letterScale, 0, letterThickness, cv::LINE_AA);
    cv::rectangle(logo, cv::Rect(d.Px(46), d.Px(44), d.Px(60), d.Px(1.5)), 255, cv::FILLED,
                  cv::LINE_AA);

    // The red stamp: a ring and a word, over the right of the last paragraph.
    d.NewLayer(cv::Scalar(rng.uniform(40, 70), rng.uniform(30, 60), rng.uniform(185, 215)));
    which.stamp = d.Layers().size() - 1;
    cv::Mat& stamp = canvas(which.stamp);
    const cv::Point stampCentre(d.Px(rng.uniform(135.0, 160.0)), d.Px(y - rng.uniform(20.0, 35.0)));
    cv::circle(stamp, stampCentre, d.Px(17), 255, d.Thick(1.0), cv::LINE_AA);
    cv::circle(stamp, stampCentre, d.Px(14), 255, d.Thick(0.4), cv::LINE_AA);
    const int wordThickness = d.Thick(0.8);
    const double wordScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_DUPLEX, d.Px(6), wordThickness);
    const cv::Size word =
        cv::getTextSize("PAID", cv::FONT_HERSHEY_DUPLEX, wordScale, wordThickness, nullptr);
    cv::putText(stamp, "PAID", {stampCentre.x - word.width / 2, stampCentre.y + word.height / 2},
                cv::FONT_HERSHEY_DUPLEX, wordScale, 255, wordThickness, cv::LINE_AA);

    // A signature in blue ballpoint below the text.
    d.NewLayer(cv::Scalar(150, 60, 35));
    which.signature = d.Layers().size() - 1;
    std::vector<cv::Point> stroke;
    const double baseline = y + 12, start = rng.uniform(110.0, 125.0);
    for (int k = 0; k <= 160; ++k) {
        const double t = k / 160.0;
        stroke.emplace_back(d.Px(start + 55 * t + 2.5 * std::sin(t * 37)),
                            d.Px(baseline - 5 * std::abs(std::sin(t * 19)) * (1 - 0.5 * t)));
    }
    cv::polylines(canvas(which.signature), stroke, false, 255, d.Thick(0.45), cv::LINE_AA);
    return which;
}

// The printed page: each layer's ink multiplies what lies under it.
cv::Mat Print(const std::vector<Layer>& layers, cv::Size size) {
    cv::Mat page(size, CV_32FC3, cv::Scalar::all(1));
    for (const Layer& layer : layers) {
        const std::array<float, 3> absorb{1 - float(layer.ink[0] / 255),
                                          1 - float(layer.ink[1] / 255),
                                          1 - float(layer.ink[2] / 255)};
        for (int y = 0; y < size.height; ++y) {
            const uchar* c = layer.coverage.ptr<uchar>(y);
            float* p = page.ptr<float>(y);
            for (int x = 0; x < size.width; ++x) {
                if (!c[x])
                    continue;
                const float share = c[x] / 255.0f;
                for (int k = 0; k < 3; ++k)
                    p[3 * x + k] *= 1 - share * absorb[k];
            }
        }
    }
    return page;
}

// The page as a phone photographs it: a tinted paper in uneven light, a soft
// shadow across it, the optics' slight blur, the sensor's noise, then JPEG.
cv::Mat Photograph(const cv::Mat& printed, std::uint32_t seed, std::string& spoils) {
    cv::RNG rng(seed * 7919u + 17u);
    const cv::Size size = printed.size();
    const double mm = size.width / PageWidthMm;

    const bool warm = rng.uniform(0, 3) != 0;
    const std::array<float, 3> tint =
        warm ? std::array<float, 3>{float(rng.uniform(0.78, 0.90)), float(rng.uniform(0.90, 0.96)),
                                    1.0f}
             : std::array<float, 3>{1.0f, float(rng.uniform(0.94, 0.98)),
                                    float(rng.uniform(0.86, 0.93))};
    const double exposure = rng.uniform(0.80, 0.92);
    const double falloff = rng.uniform(0.30, 0.45);
    const int corner = rng.uniform(0, 4);
    const cv::Point2d dark((corner & 1) ? size.width : 0, (corner & 2) ? size.height : 0);
    const double diagonal = std::hypot(size.width, size.height);
    // The shadow: a band across the page with soft edges.
    const double angle = rng.uniform(-0.6, 0.6) + (rng.uniform(0, 2) ? CV_PI / 2 : 0);
    const cv::Point2d normal(std::cos(angle), std::sin(angle));
    const double across =
        normal.x * size.width / 2 + normal.y * size.height / 2 + rng.uniform(-40.0, 40.0) * mm;
    const double halfWidth = rng.uniform(25.0, 55.0) * mm;
    const double soft = rng.uniform(6.0, 18.0) * mm;
    const double depth = rng.uniform(0.22, 0.38);
    const double flare = rng.uniform(0.04, 0.08);
    const double blur = rng.uniform(0.0, 0.8);
    const double noise = rng.uniform(3.0, 6.0);

    cv::Mat page = printed;
    if (blur > 0.3)
        cv::GaussianBlur(printed, page, {0, 0}, blur);
    cv::Mat photo(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        const float* p = page.ptr<float>(y);
        float* o = photo.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double d = std::hypot(x - dark.x, y - dark.y) / diagonal;
            const double light = 1 - falloff * (1 - d) * (1 - d);
            const double from = std::abs(normal.x * x + normal.y * y - across) - halfWidth;
            const double shadow = 1 - depth / (1 + std::exp(from / (soft / 4)));
            const double level = 255 * exposure * light * shadow;
            for (int k = 0; k < 3; ++k)
                o[3 * x + k] =
                    static_cast<float>(level * tint[k] * (p[3 * x + k] * (1 - flare) + flare));
        }
    }
    cv::Mat grain(size, CV_32FC3);
    cv::theRNG().state = seed * 104729ull + 3;
    cv::randn(grain, 0.0, noise);
    photo += grain;
    cv::Mat eight;
    photo.convertTo(eight, CV_8UC3);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", eight, jpeg, {cv::IMWRITE_JPEG_QUALITY, 80});

    char text[160];
    std::snprintf(text, sizeof text,
                  "%s tint, light %.0f%%, falloff %.0f%%, shadow %.0f%%, blur %.1f, noise %.1f",
                  warm ? "warm" : "cool", 100 * exposure, 100 * falloff, 100 * depth, blur, noise);
    spoils = text;
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

cv::Mat AtLeastHalf(const cv::Mat& coverage) {
    cv::Mat mask;
    cv::compare(coverage, 128, mask, cv::CMP_GE);
    return mask;
}

} // namespace

RenderedPage RenderPage(std::uint32_t seed, bool colour, cv::Size size) {
    Drawing d(size, seed);
    const Which which = DrawPage(d, colour);
    const std::vector<Layer>& layers = d.Layers();

    RenderedPage page;
    page.colour = colour;
    const cv::Mat printed = Print(layers, size);
    printed.convertTo(page.clean, CV_8UC3, 255);
    page.photo = Photograph(printed, seed, page.spoils);

    cv::Mat any = cv::Mat::zeros(size, CV_8UC1);
    cv::Mat half = cv::Mat::zeros(size, CV_8UC1);
    for (const Layer& layer : layers) {
        any |= layer.coverage > 0;
        half |= AtLeastHalf(layer.coverage);
    }
    page.ink = half;
    page.pencil = AtLeastHalf(layers[which.pencil].coverage);
    const int reach = std::max(1, d.Px(0.3));
    cv::dilate(any, page.paper,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
    cv::bitwise_not(page.paper, page.paper);
    if (colour) {
        const cv::Mat underneath = layers[which.print].coverage > 0;
        page.stamp = AtLeastHalf(layers[which.stamp].coverage) & ~underneath;
        page.logo = AtLeastHalf(layers[which.logo].coverage) |
                    AtLeastHalf(layers[which.signature].coverage);
    } else {
        page.stamp = cv::Mat::zeros(size, CV_8UC1);
        page.logo = cv::Mat::zeros(size, CV_8UC1);
    }
    return page;
}
