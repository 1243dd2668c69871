#include "ocr/OcrEngine.h"

#include "core/Module.h"
#include "ocr/OcrEngineModule.h"
#include "ocr/Recogniser.h"

// Defined in a program that links the engine in; null in one that opens the
// module instead.
#pragma weak ZarquentOcrEngines

const OcrEngines& TheOcrEngines() {
    if (ZarquentOcrEngines)
        return *ZarquentOcrEngines();
    static const OcrEngines* const loaded = [] {
        try {
            using Entry = const OcrEngines* (*)();
            return reinterpret_cast<Entry>(ModuleEntry(OcrEngineModuleFile, OcrEnginesEntry))();
        } catch (const ModuleError& e) {
            throw OcrError(std::string("the OCR engine cannot be used: ") + e.what());
        }
    }();
    return *loaded;
}
