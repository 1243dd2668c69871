#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>

// A page of known text drawn in code, and the same page as a phone would
// photograph it, straightened: what the page filters are measured on.
struct RenderedPage {
    cv::Mat clean; // 8-bit BGR, the page as printed
    cv::Mat photo; // 8-bit BGR, the page photographed, after a JPEG round trip
    // Truth masks, 8 bits, 255 where the mark covers at least half of a pixel.
    cv::Mat ink;         // every mark: print, pencil, stamp, logo, signature
    cv::Mat pencil;      // the pencil line at 60 % grey
    cv::Mat stamp;       // the red stamp where no print lies under it
    cv::Mat logo;        // the blue logo and signature
    cv::Mat labels;      // the grey labels of the form at the foot
    cv::Mat shade;       // the shaded header cells where no mark lies within 0.3 mm
    cv::Mat byLogo;      // the small black print just below the logo's place
    cv::Mat paper;       // clean paper: no mark or shade within 0.3 mm
    cv::Mat desk;        // the sliver of desk along an edge; empty of it on most pages
    bool colour = false; // whether the page has the stamp, logo and signature
    std::string spoils;  // what the photo did to the page, in short
};

// The page for a seed; `colour` adds a red stamp, a blue logo and a blue
// signature. Every page has a row of grey-shaded header cells with black
// words across the top, grey labels at the foot, and small black print
// below the logo's place; one in two photos keeps a sliver of the desk along
// one edge. The page is A4 at `size` (2480 x 3508 is 300 dots per inch); the
// text, the marks and the spoils (the paper's tint, the light falling off
// towards one corner, a soft shadow across the text, a slight blur, noise and
// JPEG at quality 80) vary with the seed. `harsh` makes it harder on every
// count: smaller and thinner print, paler stamps, a darker photo with deeper
// and sharper shadows, more blur and noise.
RenderedPage RenderPage(std::uint32_t seed, bool colour, cv::Size size = {2480, 3508},
                        bool harsh = false);

// A page with a photograph printed on it and a large shaded box of text
// beside it, photographed as RenderPage's pages are: what bw must keep as a
// picture and what it must keep as paper with words.
struct PicturePage {
    cv::Mat photo;    // 8-bit BGR, as RenderedPage's
    cv::Mat ink;      // the text, every stroke covering half a pixel, outside the picture
    cv::Mat picture;  // the printed photograph's place
    cv::Mat tone;     // 8-bit grey, the page as printed: the photograph's tones
    cv::Mat boxPaper; // the shaded box's fill where no word lies within 0.3 mm
    cv::Mat boxWords; // the words on the shaded box
    cv::Mat desk;     // as RenderedPage's
    std::string spoils;
};
// The photograph is 70 x 52 mm, its tones from dark to light in soft
// shapes, as a portrait or a landscape has them; the box 80 x 40 mm of a
// flat grey from 55 to 80 %; both vary with the seed.
PicturePage RenderPicturePage(std::uint32_t seed, cv::Size size = {2480, 3508});
