#pragma once

// Phone photos of sheets made in code, each with the outline it truly has, for
// measuring the sheet finder. A photo is a printed page lying on a desk, seen
// through a pinhole camera, then lit, blurred, made noisy and JPEG-compressed.

#include "core/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

enum class PhotoKind {
    Plain,       // on a uniform desk, nearly straight, little perspective
    Tilted,      // turned in the picture by up to 45 degrees
    Perspective, // the camera 20 to 40 degrees off the sheet's normal
    Textured,    // on wood, stone, woven cloth or a checked tablecloth
    UnevenLight, // a strong light gradient and a soft shadow band over the sheet
    Degraded,    // heavy sensor noise, blur and JPEG
    Occluded,    // one corner hidden under a thumb, a pen or a mug
    Cut,         // one corner beyond the picture's edge
    FilledFrame, // the paper overflows the picture; its printed frame is the subject
    NoSheet,     // a landscape, noise or a face: nothing to find
    // Kinds of real photos that once fooled the finder:
    Curled,      // the sheet's sides bow by up to 1.5% of the picture, its corners stay put
    PaleDesk,    // white paper on a white desk, or grey paper on a board as bright as it
    RuledToEdge, // a form whose frame and table rules run a few pixels inside the paper's edge
    RunOn,       // a desk's edge runs on from one side of the sheet past its corners
    // Harder kinds, after real photos that the finder still gets wrong:
    HeldBeforeFrame, // held up in a hand before a window, door, picture, screen or chair back
    Tiles,           // on floor tiles whose grout lines make quads round the sheet
    OnDevice,        // on a dark tablet, a closed laptop or a book larger than it
    ShadowBeside,    // beside a lifted edge's hard shadow, in a grey halo or on a second sheet
    Folded,          // folded in thirds or in half, its panels lit differently, a corner flared
    NoDocument,      // facades, shelves, boards, a lattice, a cartoon, a stadium: nothing to find
};

inline constexpr std::array<PhotoKind, 14> AllPhotoKinds = {
    PhotoKind::Plain,       PhotoKind::Tilted,   PhotoKind::Perspective, PhotoKind::Textured,
    PhotoKind::UnevenLight, PhotoKind::Degraded, PhotoKind::Occluded,    PhotoKind::Cut,
    PhotoKind::FilledFrame, PhotoKind::NoSheet,  PhotoKind::Curled,      PhotoKind::PaleDesk,
    PhotoKind::RuledToEdge, PhotoKind::RunOn};

// The harder kinds, which the finder is not yet expected to pass.
inline constexpr std::array<PhotoKind, 6> HardPhotoKinds = {
    PhotoKind::HeldBeforeFrame, PhotoKind::Tiles,  PhotoKind::OnDevice,
    PhotoKind::ShadowBeside,    PhotoKind::Folded, PhotoKind::NoDocument};

constexpr bool IsHard(PhotoKind kind) {
    for (PhotoKind hard : HardPhotoKinds)
        if (hard == kind)
            return true;
    return false;
}

// The kind's name as written above ("FilledFrame").
std::string_view KindName(PhotoKind kind);

struct Photo {
    cv::Mat image; // 8-bit BGR
    // The subject's corners in picture pixels (pixel centres at integers), the
    // paper's own top-left first, so in Quad order while the tilt stays below
    // 45 degrees. For FilledFrame the outer corners of the printed frame, for
    // Folded those of the folded paper, where the sides bend at the creases. A
    // corner may be hidden (Occluded, HeldBeforeFrame) or outside the picture
    // (Cut). Empty for NoSheet and NoDocument.
    std::optional<QuadF> outline;
    double aspect = 0; // the subject's true width / height; 0 without one
};

// The photo of `kind` numbered `seed`, its long side `longSide` pixels (640 and
// up; 4000 and more make 12-megapixel photos). Odd seeds give portrait
// pictures and even seeds landscape ones, 16:9 for every fifth seed and 4:3
// otherwise. Kind and seed choose the scene and the long side only its
// resolution; the same three arguments always give the same pixels.
Photo MakePhoto(PhotoKind kind, std::uint32_t seed, int longSide);

// Intersection over union of two convex quads, from 0 to 1, whichever way
// round their corners run. 0 when either is not convex or has no area, so a
// quad with its corners in the wrong order (a bow tie) overlaps nothing.
double QuadOverlap(const QuadF& a, const QuadF& b);
