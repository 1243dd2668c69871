#include "detect/AutoCorrect.h"

#include "core/Corrector.h"
#include "detect/DetectBorder.h"
#include "core/Messages.h"

#include <optional>

void AutoCorrect(Corrector& corrector) {
    if (corrector.SourcePath().empty()) {
        corrector.View().ShowInfo(Messages::NothingToCorrect);
        return;
    }
    std::optional<Quad> quad;
    try {
        quad = DetectBorder(corrector.SourcePath(), corrector.WorkFolder());
    } catch (const UndecodableSourceError&) {
        corrector.View().ShowInfo(Messages::SourceUnreadable);
        return;
    }
    if (!quad) {
        corrector.View().ShowInfo(NoBorderFound);
        return;
    }
    corrector.RectifyQuad(corrector.SourcePath(), *quad);
}
