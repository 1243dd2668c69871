#pragma once

// The pictures that the border search is timed on, made once per size and
// kept as colour JPEG files in a private folder, as photos would come.

#include <opencv2/core/mat.hpp>

#include <string>

enum class Scene {
    ThinFrame,      // (a) a thin tilted frame on a white sheet
    RuledTable,     // (b) a ruled grid inside a heavier frame, like a printed table
    PhotoLike,      // (c) a framed sheet with text on a textured background
    BrokenTable,    // (d) the table with its lines stopping short of the bottom-left quarter
    NothingOnProbe, // (e) a sheet with text but no dark pixel on the probe lines
};

inline constexpr Scene AllScenes[] = {Scene::ThinFrame, Scene::RuledTable, Scene::PhotoLike,
                                      Scene::BrokenTable, Scene::NothingOnProbe};

const char* SceneName(Scene scene);

// 4:3 pictures of about 1, 4 and 12 megapixels.
cv::Size SizeOf(int megapixels);

// The JPEG file of a scene at a size, made on first use.
const std::string& ScenePath(Scene scene, int megapixels);

// The thresholded picture of that file, as the automatic correction makes it.
const cv::Mat& SceneBinary(Scene scene, int megapixels);

// A private folder for the scenes and the work files, removed at exit.
const std::string& BenchFolder();
