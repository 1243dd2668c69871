#pragma once

#include <string>

// How a command of the Corrector ended. Done is the only outcome that changed
// anything; every other one left the picture state as it was, and MessageOf
// gives what the user is told about it.
enum class Outcome {
    Done,
    NothingToCorrect,  // no picture loaded for a correction
    NothingToSave,     // no picture to save
    NotAPicture,       // the file to load cannot be decoded
    SourceUnreadable,  // the source of a correction cannot be decoded
    CornerInvalid,     // the bottom-right corner is not below and right of the origin
    QuadInvalid,       // the corners make no convex quadrilateral
    CornersDegenerate, // two corners coincide or three lie on a line
    TooWide,           // a side of the source or the result is beyond the warp
    SizeTooLarge,      // the result would be beyond the size limits
    WorkFileFailed,    // the work file could not be written or read back
    NoBorder,          // the border search found no border
    NoSheet,           // the sheet finder found no outline
};

// The one text for each outcome; empty for Done.
const std::string& MessageOf(Outcome outcome);
