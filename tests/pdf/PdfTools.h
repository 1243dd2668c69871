#pragma once

#include <string>
#include <vector>

// The PDF tools of qpdf and poppler, run as programs found on PATH, for
// checking what the writer made by a route of its own.

struct ToolRun {
    int status = -1;    // the exit status; -1 when the program did not run or end
    std::string output; // standard output and standard error together
};

// Runs argv[0] with the arguments as they are, no shell between.
ToolRun RunTool(const std::vector<std::string>& argv);

struct PageSize {
    double width = 0, height = 0; // points
};

// The sizes pdfinfo gives for pages 1 to `pages`; fewer when it lists fewer.
std::vector<PageSize> PageSizes(const std::string& pdf, int pages);

// One row of `pdfimages -list`.
struct ListedImage {
    int page = 0;
    std::string type; // "image", "mask", ...
    int width = 0, height = 0;
    std::string colour; // "gray", "rgb", "cmyk", ...
    int components = 0, bits = 0;
    std::string encoding; // "jpeg", "image" (Flate), ...
    int object = 0;       // the number of the image's object
};

std::vector<ListedImage> ListImages(const std::string& pdf);

// The data of the stream that is object `object`, as qpdf shows it: `raw` as
// stored, else decoded through its filters.
std::string StreamData(const std::string& pdf, int object, bool raw);
