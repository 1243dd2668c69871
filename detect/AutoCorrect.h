#pragma once

#include "core/Corrector.h"
#include "core/Outcome.h"
#include "core/SizeMode.h"

// The border search as the Corrector's outline finder: whole-pixel corners of
// the dark rectangular border, through the work file "temp.bmp".
Corrector::OutlineFinder BorderFinder();

// The automatic correction behind "自动校正": finds a dark rectangular border in
// the picture at the Corrector's SourcePath and rectifies the picture onto it,
// for the corner mode through Corrector::RectifyQuad; tells the user
// "没有找到边框" (NoBorder) when there is none, and then changes nothing.
Outcome AutoCorrect(Corrector& corrector, SizeMode mode = {SizeMode::Kind::Corner});
