#pragma once

class Corrector;

// The automatic correction behind "自动校正": finds a dark rectangular border in
// the picture at the Corrector's SourcePath and rectifies the picture onto it
// through Corrector::RectifyQuad; tells the user "没有找到边框" when there is
// none, and then changes nothing.
void AutoCorrect(Corrector& corrector);
