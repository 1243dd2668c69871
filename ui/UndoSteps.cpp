/*
 * Backs the window's undo history with steps for a QUndoStack. A StateStep holds a picture state
 * from before and after a change, and puts either one back through its restore callback. A
 * ChangeStep runs two given functions. Each skips the redo that pushing it triggers, because its
 * work is already done by then.
 */
#include "ui/UndoSteps.h"

#include <algorithm>
#include <utility>

bool PictureState::SameWork(const PictureState& other) const {
    // Counts the picks that matter. For example, pickIndex -1 gives 0 corners and pickIndex 3
    // gives 4, while anything higher stays at 4.
    const auto picked = [](std::int32_t index) { return std::clamp(index + 1, 0, 4); };
    const int n = picked(pickIndex);
    // showsResult is left out of the comparison, so switching between source and result alone
    // makes no step.
    if (n != picked(other.pickIndex) || turns != other.turns || holdsResult != other.holdsResult ||
        current.data != other.current.data || current.size() != other.current.size())
        return false;
    // Only the first n corners are compared; slots not yet picked may differ.
    return std::equal(points.begin(), points.begin() + n, other.points.begin());
}

StateStep::StateStep(const QString& text, PictureState before, PictureState after,
                     std::function<void(const PictureState&)> restore)
    : QUndoCommand(text), m_before(std::move(before)), m_after(std::move(after)),
      m_restore(std::move(restore)) {
}

void StateStep::undo() {
    m_restore(m_before);
}

void StateStep::redo() {
    // QUndoStack::push calls redo at once; the work is already done then.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    m_restore(m_after);
}

ChangeStep::ChangeStep(const QString& text, std::function<void()> undo, std::function<void()> redo)
    : QUndoCommand(text), m_undo(std::move(undo)), m_redo(std::move(redo)) {
}

void ChangeStep::undo() {
    m_undo();
}

void ChangeStep::redo() {
    // Every redo after the first one runs m_redo.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    m_redo();
}
