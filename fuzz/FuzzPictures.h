#pragma once

#include "detect/TBitmap.h"
#include "fuzz/FuzzBytes.h"

#include <opencv2/core/mat.hpp>

// Bitmaps and pictures made from fuzz input: either raw, every bit or byte
// from the input, or drawn from a few shapes whose coordinates the input
// gives, so that frames and lines, which the searches look for, are a few
// bytes away.

// A pf1bit bitmap of width and height from smallest to largest. Raw bitmaps
// take every byte of each row, the padding bits beyond the width included,
// so that code reading them would be caught; input bytes are inverted, so the
// zeros past the input's end read light.
TBitmap OneBitBitmap(FuzzBytes& in, int smallest, int largest);

// A picture of at most maxSide by maxSide pixels of one of the depths and
// channel counts that a decoder gives (8 or 16 bits, float; one to four
// channels, and a few rarer ones). Raw pictures take their samples' bytes
// from the input, so floating ones hold NaN and infinities too; drawn ones
// show a light quad on a darker ground with lines and noise.
cv::Mat FuzzPicture(FuzzBytes& in, int maxSide);
