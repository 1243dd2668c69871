/*
 * Gives GoogleTest PrintTo overloads so that failing checks show points, quads, candidate lines
 * and optional quads or points as coordinates instead of raw bytes.
 */
#pragma once

// Readable values in test failures.

#include "detect/CandidateLine.h"
#include "core/Types.h"

#include <optional>
#include <ostream>

inline void PrintTo(const TPoint& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const Quad& quad, std::ostream* out) {
    *out << "Quad{";
    // Corners are separated by single spaces with none after the last, in the order of
    // quad.corners.
    for (std::size_t k = 0; k < 4; ++k) {
        if (k)
            *out << " ";
        PrintTo(quad.corners[k], out);
    }
    *out << "}";
}

inline void PrintTo(const CandidateLine& line, std::ostream* out) {
    *out << "(" << line.x1 << ", " << line.y1 << ", " << line.x2 << ", " << line.y2 << ")";
}

// An empty optional prints a phrase, so an expected border that was not found reads plainly.
inline void PrintTo(const std::optional<Quad>& quad, std::ostream* out) {
    if (quad) {
        PrintTo(*quad, out);
    } else {
        *out << "no border";
    }
}

inline void PrintTo(const std::optional<TPoint>& p, std::ostream* out) {
    if (p) {
        PrintTo(*p, out);
    } else {
        *out << "no point";
    }
}
