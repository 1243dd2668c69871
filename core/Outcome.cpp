/*
 * Maps each Outcome to its user text by indexing a table with the enumerator's value, so the table
 * must list the texts in the enum's order.
 */
#include "core/Outcome.h"

#include "core/Messages.h"

const std::string& MessageOf(Outcome outcome) {
    static const std::string none;
    static const std::string texts[] = {
        none,
        Messages::NothingToCorrect,
        Messages::NothingToSave,
        Messages::NotAPicture,
        Messages::SourceUnreadable,
        Messages::CornerInvalid,
        Messages::QuadInvalid,
        Messages::CornersDegenerate,
        Messages::TooWide,
        Messages::SizeTooLarge,
        Messages::WorkFileFailed,
        Messages::NoBorder,
        Messages::NoSheet,
    };
    // Breaks the build when the counts differ; a swapped pair of texts would still pass.
    static_assert(std::size(texts) == static_cast<std::size_t>(Outcome::NoSheet) + 1);
    return texts[static_cast<std::size_t>(outcome)];
}
