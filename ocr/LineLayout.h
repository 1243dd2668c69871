#pragma once

#include <optional>

#include <opencv2/core/mat.hpp>

// Which way lines of text run, from the layout of the ink alone: what turns
// a page whose characters the orientation model cannot tell (handwriting, a
// receipt's sparse print), and only where the layout is clear.

struct LineLayout {
    // How strongly the ink falls into rows across the page and into columns
    // down it: the spread of the projection profiles (their standard
    // deviation over their mean), each taken in strips so that lines a
    // little aslant still show.
    double rows = 0;
    double columns = 0;
};

// The layout of a bilevel page (8 bits, ink below mid-grey); `ppi` its
// pixels per inch.
LineLayout MeasureLineLayout(const cv::Mat& page, double ppi);

// How the pieces of ink lie by their nearest neighbours: the characters of
// a line of print lie closer to each other than to the lines above and
// below, so most pieces find theirs along the line.
struct NeighbourLayout {
    int across = 0; // pieces whose nearest neighbour lies more across than down
    int down = 0;
};
NeighbourLayout MeasureNeighbours(const cv::Mat& page, double ppi);

// For lines of Latin letters lying across a page: how much more ink lies
// above the band of their small letters than below it (ascenders, capitals
// and dots against descenders), as (above - below) / (above + below), from
// -1 to 1; positive for upright lines, negative for lines upside down.
// Empty with fewer than MinLines lines.
std::optional<double> AscenderBalance(const cv::Mat& page, double ppi);

// Whether the lines of a page run up or down it: its columns at least
// SidewaysShare times stronger than its rows.
bool SidewaysLines(const cv::Mat& page, double ppi);
// Whether the characters of a page lie in lines up or down it, where short
// lines in columns (a receipt's) make both profiles strong: at least
// MinPieces pieces of ink, of which NeighbourShare times more find their
// nearest neighbour down the page than across it.
bool SidewaysCharacters(const cv::Mat& page, double ppi);
inline constexpr int MinPieces = 40;
inline constexpr double NeighbourShare = 3;

inline constexpr int MinLines = 4;
inline constexpr double SidewaysShare = 1.6;
// The least |AscenderBalance| that tells which way up lines are: real
// handwriting and print gave 0.35 to 0.74 either way, lines of capitals and
// digits 0.21.
inline constexpr double SureBalance = 0.3;
