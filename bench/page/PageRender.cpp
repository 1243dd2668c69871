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
    cv::Scalar ink;   // BGR
    bool mark = true; // false for a shade, which is no ink of the page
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

// A form's parts in the margins: a row of header cells shaded grey with black
// words on them across the top, and labels in grey small print at the foot,
// as forms print "Order Date" and "Phone #".
void DrawForm(Drawing& d, cv::Mat& print, cv::Mat& labels, cv::Mat& shade) {
    const int top = d.Px(8), bottom = d.Px(16);
    const int left = d.Px(22), right = d.Px(188);
    // The shade as printers lay it: a screen of dots, here 0.3 mm apart.
    const double period = 0.3 * d.Px(10) / 10.0;
    for (int y = top; y < bottom; ++y) {
        uchar* row = shade.ptr<uchar>(y);
        for (int x = left; x < right; ++x) {
            const double dot = std::cos(2 * CV_PI * x / period) * std::cos(2 * CV_PI * y / period);
            row[x] = cv::saturate_cast<uchar>(185 + 70 * dot);
        }
    }
    const int rule = d.Thick(0.2);
    const int wordThickness = d.Thick(0.25);
    const double wordScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SIMPLEX, d.Px(2.4), wordThickness);
    for (int cell = 0; cell < 4; ++cell) {
        const int x0 = left + (right - left) * cell / 4;
        cv::line(print, {x0, top}, {x0, bottom}, 255, rule, cv::LINE_AA);
        d.TextLine(print, x0 + d.Px(2), x0 + (right - left) / 4 - d.Px(2), d.Px(13.2),
                   cv::FONT_HERSHEY_SIMPLEX, wordScale, wordThickness);
    }
    cv::rectangle(print, cv::Rect(left, top, right - left, bottom - top), 255, rule, cv::LINE_AA);

    const int labelThickness = d.Thick(0.18);
    const double labelScale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SIMPLEX, d.Px(1.8), labelThickness);
    for (int line = 0; line < 2; ++line) {
        d.TextLine(labels, left, right, d.Px(281 + 4 * line), cv::FONT_HERSHEY_SIMPLEX, labelScale,
                   labelThickness);
    }
}

constexpr std::array<int, 3> BodyFonts{cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX,
                                       cv::FONT_HERSHEY_COMPLEX};

// Where each mark is among the layers.
struct Which {
    std::size_t print = 0, faint = 0, pencil = 0, stamp = 0, logo = 0, signature = 0;
    std::size_t labels = 0, shade = 0;
    cv::Rect byLogo; // the small print beside the logo, in page pixels
    bool colour = false;
};

// Draws the page's marks as layers: print, a faint line of print, the pencil
// line and, for a page with colour, the logo, the stamp and the signature.
Which DrawPage(Drawing& d, bool colour, bool harsh) {
    cv::RNG& rng = d.Rng();
    const auto pick = [&](double low, double high, double harshLow, double harshHigh) {
        return harsh ? rng.uniform(harshLow, harshHigh) : rng.uniform(low, high);
    };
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
    const double cap = pick(2.2, 2.8, 1.8, 2.4);
    const int thickness = d.Thick(pick(0.22, 0.3, 0.17, 0.24));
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
    d.NewLayer(cv::Scalar(pick(40, 70, 60, 110), pick(30, 60, 50, 100), pick(185, 215, 170, 205)));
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

// The parts of a form, drawn after the rest so that the rest stays as it
// was: the shaded header cells and the grey labels (DrawForm), and small
// black print just below the logo's place, a millimetre or two from its
// colour.
void DrawFormParts(Drawing& d, Which& which, bool harsh) {
    cv::RNG& rng = d.Rng();
    d.NewLayer(cv::Scalar::all(harsh ? rng.uniform(140, 165) : rng.uniform(125, 150)));
    which.labels = d.Layers().size() - 1;
    d.NewLayer(cv::Scalar::all(harsh ? rng.uniform(120, 150) : rng.uniform(140, 175)));
    which.shade = d.Layers().size() - 1;
    d.Layers()[which.shade].mark = false;
    const auto canvas = [&](std::size_t index) -> cv::Mat& { return d.Layers()[index].coverage; };
    DrawForm(d, canvas(which.print), canvas(which.labels), canvas(which.shade));

    const int thickness = d.Thick(0.15);
    const double scale = cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SIMPLEX, d.Px(1.6), thickness);
    d.TextLine(canvas(which.print), d.Px(22), d.Px(44), d.Px(39), cv::FONT_HERSHEY_SIMPLEX, scale,
               thickness);
    which.byLogo = cv::Rect(d.Px(21), d.Px(36.5), d.Px(24), d.Px(3.5));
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

// On one page in two, a sliver of the desk left along one edge by a
// straightening that cut a little wide: wood or dark cloth, from 1 to 5 mm
// deep, its inner edge a little aslant. Returns what it did, in short.
std::string DeskSliver(cv::Mat& photo, cv::RNG& rng, double mm, cv::Mat& desk) {
    desk = cv::Mat::zeros(photo.size(), CV_8UC1);
    if (rng.uniform(0, 2) != 0)
        return "";
    const int side = rng.uniform(0, 4); // 0 left, 1 top, 2 right, 3 bottom
    const bool wood = rng.uniform(0, 2) == 0;
    const double deep = rng.uniform(1.0, 5.0) * mm;
    const double slant = rng.uniform(-0.004, 0.004);
    const cv::Vec3f colour = wood ? cv::Vec3f(60, 105, 165) : cv::Vec3f(45, 40, 38);
    for (int y = 0; y < photo.rows; ++y) {
        float* p = photo.ptr<float>(y);
        for (int x = 0; x < photo.cols; ++x) {
            const bool across = side == 0 || side == 2;
            const int along = across ? y : x;
            const int from = side == 0   ? x
                             : side == 1 ? y
                             : side == 2 ? photo.cols - 1 - x
                                         : photo.rows - 1 - y;
            if (from >= deep + slant * along)
                continue;
            const float grain =
                static_cast<float>(wood ? 1 + 0.12 * std::sin(along * 0.05 + from * 0.4)
                                        : 1 + 0.05 * std::sin(x * 0.9));
            for (int k = 0; k < 3; ++k)
                p[3 * x + k] = colour[k] * grain;
            desk.at<uchar>(y, x) = 255;
        }
    }
    static const char* sides[] = {"left", "top", "right", "bottom"};
    return std::string(", ") + (wood ? "wood" : "cloth") + " at the " + sides[side];
}

// The page as a phone photographs it: a tinted paper in uneven light, a soft
// shadow across it, the optics' slight blur, the sensor's noise, then JPEG.
cv::Mat Photograph(const cv::Mat& printed, std::uint32_t seed, bool harsh, std::string& spoils,
                   cv::Mat& desk) {
    cv::RNG rng(seed * 7919u + 17u);
    const auto pick = [&](double low, double high, double harshLow, double harshHigh) {
        return harsh ? rng.uniform(harshLow, harshHigh) : rng.uniform(low, high);
    };
    const cv::Size size = printed.size();
    const double mm = size.width / PageWidthMm;

    const bool warm = rng.uniform(0, 3) != 0;
    const std::array<float, 3> tint =
        warm ? std::array<float, 3>{float(pick(0.78, 0.90, 0.68, 0.80)),
                                    float(rng.uniform(0.90, 0.96)), 1.0f}
             : std::array<float, 3>{1.0f, float(rng.uniform(0.94, 0.98)),
                                    float(rng.uniform(0.86, 0.93))};
    const double exposure = pick(0.80, 0.92, 0.62, 0.80);
    const double falloff = pick(0.30, 0.45, 0.45, 0.60);
    const int corner = rng.uniform(0, 4);
    const cv::Point2d dark((corner & 1) ? size.width : 0, (corner & 2) ? size.height : 0);
    const double diagonal = std::hypot(size.width, size.height);
    // The shadow: a band across the page with soft edges.
    const double angle = rng.uniform(-0.6, 0.6) + (rng.uniform(0, 2) ? CV_PI / 2 : 0);
    const cv::Point2d normal(std::cos(angle), std::sin(angle));
    const double across =
        normal.x * size.width / 2 + normal.y * size.height / 2 + rng.uniform(-40.0, 40.0) * mm;
    const double halfWidth = rng.uniform(25.0, 55.0) * mm;
    const double soft = pick(6.0, 18.0, 3.0, 10.0) * mm;
    const double depth = pick(0.22, 0.38, 0.35, 0.50);
    const double flare = pick(0.04, 0.08, 0.06, 0.12);
    const double blur = pick(0.0, 0.8, 0.5, 1.1);
    const double noise = pick(3.0, 6.0, 6.0, 9.0);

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
    const std::string sliver = DeskSliver(photo, rng, mm, desk);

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
    spoils = text + sliver;
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

cv::Mat AtLeastHalf(const cv::Mat& coverage) {
    cv::Mat mask;
    cv::compare(coverage, 128, mask, cv::CMP_GE);
    return mask;
}

} // namespace

RenderedPage RenderPage(std::uint32_t seed, bool colour, cv::Size size, bool harsh) {
    Drawing d(size, seed);
    Which which = DrawPage(d, colour, harsh);
    DrawFormParts(d, which, harsh);
    const std::vector<Layer>& layers = d.Layers();

    RenderedPage page;
    page.colour = colour;
    const cv::Mat printed = Print(layers, size);
    printed.convertTo(page.clean, CV_8UC3, 255);
    page.photo = Photograph(printed, seed, harsh, page.spoils, page.desk);

    cv::Mat any = cv::Mat::zeros(size, CV_8UC1);
    cv::Mat half = cv::Mat::zeros(size, CV_8UC1);
    for (const Layer& layer : layers) {
        any |= layer.coverage > 0;
        if (layer.mark)
            half |= AtLeastHalf(layer.coverage);
    }
    page.ink = half;
    page.pencil = AtLeastHalf(layers[which.pencil].coverage);
    page.labels = AtLeastHalf(layers[which.labels].coverage);
    // The shade where no mark lies within 0.3 mm: what must come out white.
    cv::Mat marks;
    const int margin = std::max(1, d.Px(0.3));
    cv::dilate(half, marks,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * margin + 1, 2 * margin + 1}));
    page.shade = AtLeastHalf(layers[which.shade].coverage) & ~marks;
    page.byLogo = cv::Mat::zeros(size, CV_8UC1);
    page.byLogo(which.byLogo) |= AtLeastHalf(layers[which.print].coverage)(which.byLogo);
    const int reach = std::max(1, d.Px(0.3));
    cv::dilate(any, page.paper,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
    cv::bitwise_not(page.paper, page.paper);
    page.paper &= ~page.desk;
    page.ink &= ~page.desk;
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

PicturePage RenderPicturePage(std::uint32_t seed, cv::Size size) {
    Drawing d(size, seed + 1000);
    cv::RNG& rng = d.Rng();
    // The print is layer 0; a reference to it would not outlive the next layer.
    d.NewLayer(cv::Scalar(28, 26, 24));
    const auto print = [&]() -> cv::Mat& { return d.Layers()[0].coverage; };
    const int body = BodyFonts[static_cast<std::size_t>(rng.uniform(0, int(BodyFonts.size())))];
    const int thickness = d.Thick(0.26);
    const double scale = cv::getFontScaleFromHeight(body, d.Px(2.5), thickness);
    const cv::Rect picture(d.Px(22), d.Px(150), d.Px(70), d.Px(52));
    const cv::Rect box(d.Px(108), d.Px(150), d.Px(80), d.Px(40));
    // Body text above and below; the photograph and the box side by side
    // between, the box's words on its fill.
    for (double y = 30; y < 270; y += 6) {
        if (y > 145 && y < 210)
            continue;
        d.TextLine(print(), d.Px(22), d.Px(188), d.Px(y), body, scale, thickness);
    }
    for (double y = 157; y < 188; y += 6)
        d.TextLine(print(), box.x + d.Px(3), box.br().x - d.Px(3), d.Px(y), body, scale, thickness);
    const double fill = rng.uniform(0.55, 0.8);
    d.NewLayer(cv::Scalar::all(255 * fill)).mark = false;
    d.Layers().back().coverage(box).setTo(255);

    cv::Mat printed = Print(d.Layers(), size);
    // The photograph: blurred blobs over a slope of light, in 0.12 to 0.9.
    cv::Mat shapes(picture.size(), CV_32F);
    for (int y = 0; y < shapes.rows; ++y)
        for (int x = 0; x < shapes.cols; ++x)
            shapes.at<float>(y, x) = float(0.3 + 0.4 * x / shapes.cols);
    for (int k = 0; k < 14; ++k) {
        const cv::Point centre(rng.uniform(0, shapes.cols), rng.uniform(0, shapes.rows));
        cv::circle(shapes, centre, rng.uniform(d.Px(3), d.Px(14)),
                   cv::Scalar(rng.uniform(-0.3, 0.3)), cv::FILLED, cv::LINE_AA, 0);
    }
    cv::GaussianBlur(shapes, shapes, {0, 0}, d.Px(1.2));
    shapes = cv::max(cv::min(shapes, 0.9), 0.12);
    cv::Mat region = printed(picture);
    for (int y = 0; y < region.rows; ++y)
        for (int x = 0; x < region.cols; ++x)
            region.at<cv::Vec3f>(y, x) = cv::Vec3f::all(shapes.at<float>(y, x));

    PicturePage page;
    cv::Mat clean;
    printed.convertTo(clean, CV_8UC3, 255);
    cv::cvtColor(clean, page.tone, cv::COLOR_BGR2GRAY);
    page.photo = Photograph(printed, seed, false, page.spoils, page.desk);
    page.picture = cv::Mat::zeros(size, CV_8UC1);
    page.picture(picture).setTo(255);
    page.ink = AtLeastHalf(print()) & ~page.picture & ~page.desk;
    cv::Mat inBox = cv::Mat::zeros(size, CV_8UC1);
    inBox(box).setTo(255);
    page.boxWords = page.ink & inBox;
    cv::Mat near;
    const int margin = std::max(1, d.Px(0.3));
    cv::dilate(print() > 0, near,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * margin + 1, 2 * margin + 1}));
    page.boxPaper = inBox & ~near & ~page.desk;
    return page;
}
