/*
 * Draws the synthetic pictures the border search is timed on, saves each as a colour JPEG, and
 * caches both the file path and its thresholded picture by scene and size. Draw builds a grey
 * picture in memory from a seed fixed by scene and size. ScenePath converts that picture to three
 * channels and writes it once. SceneBinary decodes that file and thresholds it with BinaryPicture,
 * so the binary picture comes through JPEG compression as a photo's would. Every file goes into
 * the one folder that BenchFolder keeps for the life of the process.
 */
#include "bench/detect/BenchScenes.h"

#include "detect/CandidateLine.h"
#include "detect/DetectBorder.h"
#include "core/ImageFile.h"
#include "tests/detect/SyntheticPictures.h"
#include "core/WorkFolder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The search takes a side's slope from two probe pixels 50 apart, so it can
// follow a long line only when the line's slope is close to a multiple of
// 1/50; the frames are tilted by that much.
const double Tilt = std::atan(1.0 / 50);

// Sizes scale with f, the width in thousands of pixels; the rule is at least 1 pixel and the frame
// is three rules thick. At 4 megapixels the width is 2309, so f is 2.309, the rule is 2 and the
// frame is 6.
cv::Mat Table(cv::Size size, std::mt19937& random) {
    const double f = size.width / 1000.0;
    cv::Mat picture(size, CV_8UC1, cv::Scalar(245));
    const Corners frame = TiltedFrame(size, 0.08 * size.width, Tilt, 0, random);
    const int rule = std::max(1, static_cast<int>(std::lround(f)));
    // Odd counts keep the rules off the centre lines.
    DrawRules(picture, frame, 11, 5, rule);
    // The index (k + 1) % 4 joins the fourth corner back to the first and closes the frame.
    for (std::size_t k = 0; k < 4; ++k) {
        cv::line(picture, frame[k], frame[(k + 1) % 4], cv::Scalar(20), 3 * rule, cv::LINE_AA);
    }
    return picture;
}

cv::Mat Draw(Scene scene, cv::Size size) {
    // The seed is width * 10 plus the scene's value, so a given scene at a given size is drawn the
    // same way on every run, and each pair gets its own noise.
    std::mt19937 random(static_cast<std::uint32_t>(size.width) * 10 + static_cast<int>(scene));
    const double f = size.width / 1000.0;
    const int w = size.width, h = size.height;
    switch (scene) {
    case Scene::ThinFrame: {
        cv::Mat picture(size, CV_8UC1, cv::Scalar(240));
        const Corners frame = TiltedFrame(size, 0.08 * w, Tilt, 0, random);
        // The lines are never thinner than 2 pixels, even at 1 megapixel, where 2 * f rounds to 2.
        const int thickness = std::max(2, static_cast<int>(std::lround(2 * f)));
        for (std::size_t k = 0; k < 4; ++k) {
            cv::line(picture, frame[k], frame[(k + 1) % 4], cv::Scalar(40), thickness, cv::LINE_AA);
        }
        return picture;
    }
    case Scene::RuledTable:
        return Table(size, random);
    case Scene::PhotoLike:
        return SheetOnTexture(size, TiltedFrame(size, 0.12 * w, Tilt, 0, random),
                              std::max(2, static_cast<int>(std::lround(2 * f))), random);
    case Scene::BrokenTable: {
        // Left lines still cross the lower probe row and bottom lines the
        // left probe column, but no two of them meet on a dark stretch.
        cv::Mat picture = Table(size, random);
        // The gap is one more than ProbeSpread, so the blanked area keeps that distance from the
        // centre lines and the lines there stay unbroken.
        const int gap = ProbeSpread + 1;
        Fill(picture, {0, h / 2 + gap, w / 2 - gap, h}, 245);
        return picture;
    }
    case Scene::NothingOnProbe: {
        cv::Mat picture(size, CV_8UC1, cv::Scalar(240));
        // Each text block sits in its own quadrant, kept 60 * f pixels from the centre lines. At 1
        // megapixel (1155 by 866) that gap is 69. The text scale never drops below 0.4.
        const int gap = static_cast<int>(60 * f);
        const double scale = std::max(0.4, f);
        for (const cv::Rect area :
             {cv::Rect(w / 10, h / 10, w / 2 - gap - w / 10, h / 2 - gap - h / 10),
              cv::Rect(w / 2 + gap, h / 10, w * 4 / 10 - gap, h / 2 - gap - h / 10),
              cv::Rect(w / 10, h / 2 + gap, w / 2 - gap - w / 10, h * 4 / 10 - gap),
              cv::Rect(w / 2 + gap, h / 2 + gap, w * 4 / 10 - gap, h * 4 / 10 - gap)}) {
            AddText(picture, area, 8, scale, random);
        }
        return picture;
    }
    }
    // Reached only when the value is none of the five scenes; the result is an empty Mat.
    return {};
}

} // namespace

// The letter prefixes follow the enum order. These strings become parts of file names and
// benchmark names.
const char* SceneName(Scene scene) {
    switch (scene) {
    case Scene::ThinFrame:
        return "a_thin_frame";
    case Scene::RuledTable:
        return "b_ruled_table";
    case Scene::PhotoLike:
        return "c_photo_like";
    case Scene::BrokenTable:
        return "d_table_short_of_bottom_left";
    case Scene::NothingOnProbe:
        return "e_nothing_on_probes";
    }
    return "?";
}

cv::Size SizeOf(int megapixels) {
    // Gives a 4:3 picture of about the given number of megapixels: 12 gives a width of sqrt(16e6)
    // = 4000 and a height of 3000, and 1 gives 1155 by 866.
    const int width = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
    return {width, width * 3 / 4};
}

const std::string& BenchFolder() {
    // The WorkFolder lives until the program exits. The path string is built once, so the returned
    // reference stays valid for every caller.
    static const WorkFolder folder;
    static const std::string path = folder.Path().string();
    return path;
}

const std::string& ScenePath(Scene scene, int megapixels) {
    static std::map<std::pair<Scene, int>, std::string> made;
    // try_emplace inserts an empty path only when the key is new, so each file is drawn and
    // written at most once and later calls only look it up.
    auto [it, fresh] = made.try_emplace({scene, megapixels});
    if (fresh) {
        cv::Mat colour;
        // Draw makes a single-channel picture; GRAY2BGR turns it into three equal channels so that
        // the file is a colour JPEG.
        cv::cvtColor(Draw(scene, SizeOf(megapixels)), colour, cv::COLOR_GRAY2BGR);
        it->second =
            BenchFolder() + "/" + SceneName(scene) + "-" + std::to_string(megapixels) + "mp.jpg";
        cv::imwrite(it->second, colour);
    }
    return it->second;
}

const cv::Mat& SceneBinary(Scene scene, int megapixels) {
    static std::map<std::pair<Scene, int>, cv::Mat> made;
    auto [it, fresh] = made.try_emplace({scene, megapixels});
    if (fresh) {
        const std::string& path = ScenePath(scene, megapixels);
        // The result is stored in a std::map, whose entries do not move, so the returned reference
        // stays valid while further entries are added.
        it->second = BinaryPicture(DecodeFile(path), path);
    }
    return it->second;
}
