#pragma once

// Photos with their true outlines, listed in a tab-separated `cases.tsv`: one
// header line, then one row per photo with the columns
//   file tl_x tl_y tr_x tr_y br_x br_y bl_x bl_y width height exif_orientation kind ...
// Corners are in the stored pixel grid (decoded without turning by EXIF), pixel
// centres at whole numbers, clockwise from the corner nearest the picture's
// top-left. A row whose tl_x is "none" holds a picture without a sheet. Columns
// after `kind` are free text.

#include "core/Types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PhotoCase {
    std::string file;
    std::optional<QuadF> outline;
    int width = 0;
    int height = 0;
    std::string kind;
};

// The rows of folder/cases.tsv. Throws std::runtime_error naming the file and
// line when it cannot be read or a row is malformed.
std::vector<PhotoCase> ReadPhotoCases(const std::filesystem::path& folder);

// Writes rows in the same format (the columns after `kind` left out).
void WritePhotoCases(const std::filesystem::path& folder, const std::vector<PhotoCase>& cases);

// The largest distance between a found corner and the true one, with the found
// corners matched to the true ones by the rotation of their order that fits
// best (both go clockwise).
double LargestCornerError(const QuadF& found, const QuadF& truth);
