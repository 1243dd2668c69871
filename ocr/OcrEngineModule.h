#pragma once

#include "ocr/OcrEngine.h"

// The engine module's file and its one entry, which a program that links the
// engine in (the zarquent_ocr_engine objects) has as well.
inline constexpr const char* OcrEngineModuleFile = "zarquent-ocr.so";
inline constexpr const char* OcrEnginesEntry = "ZarquentOcrEngines";

extern "C" const OcrEngines* ZarquentOcrEngines();
