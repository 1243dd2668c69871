/*
 * Loads, saves and scores photo cases against a tab-separated table in a folder. ReadPhotoCases
 * skips the header, blank lines and columns after `kind`, and turns each row into a PhotoCase.
 * Malformed input throws with the file and line number. WritePhotoCases writes back the same
 * columns. LargestCornerError compares a found quad with the true one.
 */
#include "tests/sheet/PhotoCases.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

// A line ending in a tab gives no empty last field, because getline fails at the end of input
// without reading anything.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

double Number(const std::string& text, const std::string& where) {
    std::size_t used = 0;
    double value = 0;
    try {
        // std::stod throws invalid_argument or out_of_range, and both derive from logic_error.
        // Trailing text is rejected: "12px" uses 2 of 4 characters.
        value = std::stod(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || !std::isfinite(value))
        throw std::runtime_error(where + ": '" + text + "' is not a number");
    return value;
}

} // namespace

std::vector<PhotoCase> ReadPhotoCases(const std::filesystem::path& folder) {
    const std::filesystem::path table = folder / "cases.tsv";
    std::ifstream in(table);
    if (!in)
        throw std::runtime_error("cannot read '" + table.string() + "'");
    std::vector<PhotoCase> cases;
    std::string line;
    // The header is skipped by its position, whatever it holds.
    for (int number = 1; std::getline(in, line); ++number) {
        // Dropping a trailing CR lets files with CRLF endings parse, and keeps `kind` from ending
        // in '\r'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 || line.empty())
            continue;
        const std::string where = table.string() + ":" + std::to_string(number);
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 13)
            throw std::runtime_error(where + ": fewer than 13 columns");
        PhotoCase row;
        row.file = f[0];
        // Only tl_x is tested; when it is "none", corners 2 to 8 are never parsed.
        if (f[1] != "none") {
            QuadF quad;
            for (std::size_t k = 0; k < 4; ++k)
                quad.corners[k] = {Number(f[1 + 2 * k], where), Number(f[2 + 2 * k], where)};
            row.outline = quad;
        }
        // The cast truncates, so "640.7" becomes 640. Column 11 is never read.
        row.width = static_cast<int>(Number(f[9], where));
        row.height = static_cast<int>(Number(f[10], where));
        row.kind = f[12];
        cases.push_back(std::move(row));
    }
    return cases;
}

void WritePhotoCases(const std::filesystem::path& folder, const std::vector<PhotoCase>& cases) {
    const std::filesystem::path table = folder / "cases.tsv";
    std::ofstream out(table);
    out.precision(10);
    out << "file\ttl_x\ttl_y\ttr_x\ttr_y\tbr_x\tbr_y\tbl_x\tbl_y\twidth\theight\texif_orientation"
           "\tkind\n";
    for (const PhotoCase& row : cases) {
        out << row.file;
        for (std::size_t k = 0; k < 4; ++k) {
            if (row.outline)
                out << '\t' << row.outline->corners[k].x << '\t' << row.outline->corners[k].y;
            else
                out << "\tnone\tnone";
        }
        out << '\t' << row.width << '\t' << row.height << "\tnone\t" << row.kind << '\n';
    }
    if (!out)
        throw std::runtime_error("cannot write '" + table.string() + "'");
}

double LargestCornerError(const QuadF& found, const QuadF& truth) {
    double best = std::numeric_limits<double>::infinity();
    // The found corner order is tried at four cyclic shifts. If found[i] equals truth[(i+1)%4],
    // shift 3 gives an error of 0. A reversed order is never matched.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        double largest = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const PointF& a = found.corners[(k + shift) % 4];
            const PointF& b = truth.corners[k];
            largest = std::max(largest, std::hypot(a.x - b.x, a.y - b.y));
        }
        best = std::min(best, largest);
    }
    return best;
}
