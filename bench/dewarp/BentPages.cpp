#include "BentPages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <opencv2/imgproc.hpp>

const char* BendName(BendKind kind) {
    switch (kind) {
    case BendKind::Flat:
        return "flat";
    case BendKind::Curl:
        return "curl";
    case BendKind::Wave:
        return "wave";
    case BendKind::Fold:
        return "fold3";
    case BendKind::Lengthwise:
        return "lengthwise";
    case BendKind::Book:
        return "book";
    }
    return "?";
}

const std::vector<BendKind>& BendKinds() {
    static const std::vector<BendKind> kinds{BendKind::Flat, BendKind::Curl,       BendKind::Wave,
                                             BendKind::Fold, BendKind::Lengthwise, BendKind::Book};
    return kinds;
}

namespace {

constexpr double Pi = 3.14159265358979323846;

// The page as printed: a title, paragraphs of words in two sizes, a ruled
// table and a footer, on slightly tinted paper; its words go to `text`.
cv::Mat DrawPage(cv::Size size, std::mt19937& random, std::string& text) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(238, 244, 246));
    const double unit = size.width / 840.0;
    std::uniform_int_distribution<int> letters(0, 25), wordLength(2, 9);
    const auto word = [&] {
        std::string w;
        for (int k = wordLength(random); k > 0; --k)
            w += char('a' + letters(random));
        return w;
    };
    const int margin = int(70 * unit);
    const std::string title = "Quarterly report " + word();
    text = title + "\n";
    cv::putText(page, title, {margin, int(110 * unit)},
                cv::FONT_HERSHEY_DUPLEX, 1.3 * unit, cv::Scalar(30, 30, 30),
                std::max(1, int(2 * unit)), cv::LINE_AA);
    int y = int(170 * unit);
    const auto paragraph = [&](int lines, double fontScale, int lineHeight) {
        for (int l = 0; l < lines && y < size.height - margin; ++l, y += lineHeight) {
            int x = margin;
            std::string line;
            while (true) {
                const std::string w = word();
                int base = 0;
                const cv::Size extent =
                    cv::getTextSize(w, cv::FONT_HERSHEY_SIMPLEX, fontScale, 1, &base);
                if (x + extent.width > size.width - margin)
                    break;
                line += (line.empty() ? "" : " ") + w;
                cv::putText(page, w, {x, y}, cv::FONT_HERSHEY_SIMPLEX, fontScale,
                            cv::Scalar(40, 35, 35), std::max(1, int(unit + 0.5)), cv::LINE_AA);
                x += extent.width + int(12 * unit);
            }
            text += line + "\n";
        }
        y += lineHeight;
    };
    paragraph(7, 0.62 * unit, int(30 * unit));
    // A ruled table of four columns.
    const int rows = 6, top = y, cell = int(38 * unit);
    for (int r = 0; r <= rows; ++r)
        cv::line(page, {margin, top + r * cell}, {size.width - margin, top + r * cell},
                 cv::Scalar(60, 60, 60), std::max(1, int(unit + 0.5)));
    for (int c = 0; c <= 4; ++c) {
        const int x = margin + c * (size.width - 2 * margin) / 4;
        cv::line(page, {x, top}, {x, top + rows * cell}, cv::Scalar(60, 60, 60),
                 std::max(1, int(unit + 0.5)));
    }
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < 4; ++c) {
            const std::string w = word();
            line += (c ? " " : "") + w;
            cv::putText(page, w,
                        {margin + c * (size.width - 2 * margin) / 4 + int(10 * unit),
                         top + r * cell + int(26 * unit)},
                        cv::FONT_HERSHEY_SIMPLEX, 0.55 * unit, cv::Scalar(40, 40, 40),
                        std::max(1, int(unit + 0.5)), cv::LINE_AA);
        }
        text += line + "\n";
    }
    y = top + rows * cell + int(50 * unit);
    paragraph(30, 0.5 * unit, int(26 * unit));
    return page;
}

// The cross-section: tangent angle at fraction f (0 to 1) of the arc length,
// for a strength that the seed chose.
double TangentAngle(BendKind kind, double f, double strength) {
    switch (kind) {
    case BendKind::Flat:
        return 0;
    case BendKind::Curl:
        return 0.7 * strength * f * f;
    case BendKind::Wave:
        return 0.16 * strength * std::sin(2 * Pi * 1.5 * f);
    case BendKind::Fold: {
        // Three panels, the creases at a third and two thirds, each a narrow
        // turn of the tangent.
        const auto step = [](double at, double width) { return 0.5 * (1 + std::tanh(at / width)); };
        const double a = 0.22 * strength;
        return a - 2 * a * step(f - 1.0 / 3, 0.006) + 1.6 * a * step(f - 2.0 / 3, 0.006);
    }
    case BendKind::Lengthwise:
        return 0.45 * strength * (f - 0.5) * 2;
    case BendKind::Book:
        return 1.0 * strength * std::exp(-f / 0.09) - 0.12 * strength * f;
    }
    return 0;
}

// The cross-section as positions across (x) and heights (z) at each of
// `samples` + 1 evenly spaced arc lengths from 0 to `length`.
void Profile(BendKind kind, double strength, double length, int samples, std::vector<double>& x,
             std::vector<double>& z, std::vector<double>& angle) {
    x.assign(samples + 1, 0);
    z.assign(samples + 1, 0);
    angle.assign(samples + 1, 0);
    const double ds = length / samples;
    for (int k = 0; k <= samples; ++k)
        angle[k] = TangentAngle(kind, double(k) / samples, strength);
    for (int k = 1; k <= samples; ++k) {
        const double mid = 0.5 * (angle[k - 1] + angle[k]);
        x[k] = x[k - 1] + std::cos(mid) * ds;
        z[k] = z[k - 1] + std::sin(mid) * ds;
    }
}

// A wooden or cloth desk, darker than paper.
cv::Mat DrawDesk(cv::Size size, std::mt19937& random, cv::RNG& grain) {
    std::uniform_real_distribution<double> u(0, 1);
    const bool wood = u(random) < 0.6;
    cv::Mat desk(size, CV_8UC3);
    cv::Mat noise(size, CV_32F);
    grain.fill(noise, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(noise, noise, cv::Size(), 2.5);
    const cv::Vec3d base = wood ? cv::Vec3d(60, 95, 140) : cv::Vec3d(90, 80, 70);
    const double period = 18 + 20 * u(random), phase = 6 * u(random);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec3b* row = desk.ptr<cv::Vec3b>(y);
        const float* n = noise.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            const double grain =
                wood ? 14 * std::sin((y + 9 * std::sin(x / 90.0)) / period + phase) : 0;
            const double v = grain + 30 * n[x];
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uchar>(base[c] + v);
        }
    }
    return desk;
}

} // namespace

BentPage RenderBentPage(BendKind kind, std::uint32_t seed, int pageWidth, cv::Size photoSize) {
    std::mt19937 random(seed * 7919u + unsigned(kind));
    std::uniform_real_distribution<double> u(0, 1);
    const cv::Size pageSize(pageWidth, int(std::lround(pageWidth * std::sqrt(2.0))));
    BentPage bent;
    bent.flat = DrawPage(pageSize, random, bent.text);
    bent.name = std::string(BendName(kind)) + "-" + std::to_string(seed);

    // The cross-section runs along s: across the width, or along the height.
    const bool lengthwise = kind == BendKind::Fold || kind == BendKind::Lengthwise;
    const double along = lengthwise ? pageSize.height : pageSize.width;
    const double strength = 0.7 + 0.6 * u(random);
    const int samples = 4096;
    std::vector<double> px, pz, pangle;
    Profile(kind, strength, along, samples, px, pz, pangle);
    const double centreX = 0.5 * px.back();
    const double ds = along / samples;
    const auto lookup = [&](const std::vector<double>& table, double s) {
        const double k = std::clamp(s / ds, 0.0, double(samples));
        const int k0 = std::min(int(k), samples - 1);
        const double f = k - k0;
        return table[k0] * (1 - f) + table[k0 + 1] * f;
    };
    // The cross-section for any s: past the end it runs on straight, and
    // before s = 0 mirrored (a book's facing page; for the others never seen).
    const auto theta = [&](double s) {
        const double angle = TangentAngle(kind, std::min(std::abs(s) / along, 1.0), strength);
        return s < 0 ? -angle : angle;
    };
    const auto across = [&](double s) {
        if (s < 0)
            return -lookup(px, -s);
        return lookup(px, s) + std::max(0.0, s - along) * std::cos(pangle[samples]);
    };
    const auto height = [&](double s) {
        if (s < 0)
            return lookup(pz, -s);
        return lookup(pz, s) + std::max(0.0, s - along) * std::sin(pangle[samples]);
    };

    // The camera: a pinhole with a tilt (and a little turn and roll), the
    // page filling most of the photo; its lens from a phone's wide one (0.7
    // of the longer side) to a longer one.
    const double focal = (0.7 + 0.45 * u(random)) * std::max(photoSize.width, photoSize.height);
    const double tilt = (lengthwise ? 0.15 : 0.25) + 0.25 * u(random);
    const double yaw = 0.15 * (u(random) - 0.5), roll = 0.2 * (u(random) - 0.5);
    const double fill = 0.78 * photoSize.height;
    const double distance = focal * pageSize.height / fill;
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(tilt), -std::sin(tilt), 0, std::sin(tilt),
                         std::cos(tilt));
    const cv::Matx33d ry(std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0,
                         std::cos(yaw));
    const cv::Matx33d rz(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0,
                         0, 1);
    // World: x to the page's right, y down the page, z up from the desk; the
    // camera looks down, so its z is the world's -z.
    const cv::Matx33d flip(1, 0, 0, 0, 1, 0, 0, 0, -1);
    const cv::Matx33d toCamera = rz * rx * ry * flip;
    const cv::Matx33d toWorld = toCamera.t();
    const cv::Vec3d eye = toWorld * cv::Vec3d(0, 0, -distance);
    const cv::Vec3d light = cv::normalize(cv::Vec3d(-0.6 + 0.3 * u(random), -0.3, 0.75));

    cv::Mat mapX(photoSize, CV_32F), mapY(photoSize, CV_32F), shade(photoSize, CV_32F);
    cv::Mat where(photoSize, CV_8U, cv::Scalar(0)); // 1 the page, 2 a book's facing page
    const double cx = 0.5 * photoSize.width + 30 * (u(random) - 0.5);
    const double cy = 0.5 * photoSize.height + 30 * (u(random) - 0.5);
    const double halfCross = 0.5 * (lengthwise ? pageSize.width : pageSize.height);
    for (int v = 0; v < photoSize.height; ++v) {
        for (int col = 0; col < photoSize.width; ++col) {
            const cv::Vec3d ray = toWorld * cv::Vec3d((col - cx) / focal, (v - cy) / focal, 1);
            // The ray in the plane of the cross-section: a across (world x,
            // or y for a lengthwise bend), c across the other way.
            const double oa = lengthwise ? eye[1] : eye[0], da = lengthwise ? ray[1] : ray[0];
            const double oc = lengthwise ? eye[0] : eye[1], dc = lengthwise ? ray[0] : ray[1];
            if (ray[2] >= 0)
                continue;
            // Where the ray first meets the cross-section: the crossings of a
            // coarse walk along it, the nearest to the camera refined by
            // Newton (a far one is hidden behind it).
            const auto miss = [&](double s) {
                return (across(s) - centreX - oa) * ray[2] - (height(s) - eye[2]) * da;
            };
            const double lo = kind == BendKind::Book ? -0.35 * along : 0.0, hi = along;
            const int steps = 32;
            double nearest = std::numeric_limits<double>::infinity(), s = 0;
            bool met = false;
            double previous = miss(lo);
            for (int k = 1; k <= steps; ++k) {
                const double s1 = lo + (hi - lo) * k / steps, s0 = lo + (hi - lo) * (k - 1) / steps;
                const double value = miss(s1);
                if ((previous <= 0) != (value <= 0)) {
                    double t = s0 + (s1 - s0) * previous / (previous - value);
                    for (int iteration = 0; iteration < 6; ++iteration) {
                        const double slope = std::cos(theta(t)) * ray[2] - std::sin(theta(t)) * da;
                        if (std::abs(slope) < 1e-12)
                            break;
                        t = std::clamp(t - miss(t) / slope, s0, s1);
                    }
                    const double za = height(t);
                    const double lambda = (za - eye[2]) / ray[2];
                    if (lambda < nearest)
                        nearest = lambda, s = t, met = true;
                }
                previous = value;
            }
            if (!met)
                continue;
            const double xa = across(s) - centreX, za = height(s);
            const double lambda =
                std::abs(da) > std::abs(ray[2]) ? (xa - oa) / da : (za - eye[2]) / ray[2];
            const double c = oc + lambda * dc + halfCross;
            if (c < 0 || c > 2 * halfCross || s > along)
                continue;
            if (s < 0 && (kind != BendKind::Book || s < -0.35 * along))
                continue;
            const double angle = theta(s);
            const cv::Vec3d normal = lengthwise ? cv::Vec3d(0, -std::sin(angle), std::cos(angle))
                                                : cv::Vec3d(-std::sin(angle), 0, std::cos(angle));
            shade.at<float>(v, col) = float(0.55 + 0.45 * std::max(0.0, normal.dot(light)));
            where.at<uchar>(v, col) = s < 0 ? 2 : 1;
            mapX.at<float>(v, col) = float(lengthwise ? c : s);
            mapY.at<float>(v, col) = float(lengthwise ? s : c);
        }
    }

    // The page's corners, (x, y) on the flat page, seen by the camera.
    const std::array<cv::Point2d, 4> pageCorners{cv::Point2d(0, 0), cv::Point2d(pageSize.width, 0),
                                                 cv::Point2d(pageSize.width, pageSize.height),
                                                 cv::Point2d(0, pageSize.height)};
    for (std::size_t k = 0; k < 4; ++k) {
        const double s = lengthwise ? pageCorners[k].y : pageCorners[k].x;
        const double c = lengthwise ? pageCorners[k].x : pageCorners[k].y;
        const double a = across(s) - centreX, z = height(s), b = c - halfCross;
        const cv::Vec3d world = lengthwise ? cv::Vec3d(b, a, z) : cv::Vec3d(a, b, z);
        const cv::Vec3d seen = toCamera * (world - eye);
        bent.corners[k] = {focal * seen[0] / seen[2] + cx, focal * seen[1] / seen[2] + cy};
    }

    cv::Mat page;
    cv::remap(bent.flat, page, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    // The noise of each photo comes from a generator of its own, so that a
    // page is the same whichever pages were made before it.
    cv::RNG grain;
    bent.photo = DrawDesk(photoSize, random, grain);
    const cv::Vec3d facing(200, 208, 212);
    for (int v = 0; v < photoSize.height; ++v) {
        for (int col = 0; col < photoSize.width; ++col) {
            const uchar w = where.at<uchar>(v, col);
            if (!w)
                continue;
            const float lit = shade.at<float>(v, col);
            const cv::Vec3b p = page.at<cv::Vec3b>(v, col);
            for (int k = 0; k < 3; ++k)
                bent.photo.at<cv::Vec3b>(v, col)[k] =
                    cv::saturate_cast<uchar>(lit * (w == 2 ? facing[k] : double(p[k])) * 1.05);
        }
    }
    // The light falls off across the photo, the lens blurs a little, the
    // sensor adds noise.
    cv::Mat photo;
    bent.photo.convertTo(photo, CV_32FC3);
    const double fall = 0.25 * u(random);
    for (int v = 0; v < photoSize.height; ++v)
        for (int col = 0; col < photoSize.width; ++col)
            photo.at<cv::Vec3f>(v, col) *=
                float(1 - fall * double(col + v) / (photoSize.width + photoSize.height));
    cv::GaussianBlur(photo, photo, cv::Size(), 0.7);
    cv::Mat noise(photoSize, CV_32FC3);
    grain.fill(noise, cv::RNG::NORMAL, 0, 3);
    photo += noise;
    photo.convertTo(bent.photo, CV_8UC3);
    return bent;
}
