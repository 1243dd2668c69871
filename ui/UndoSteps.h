#pragma once

#include "core/Types.h"

#include <array>
#include <cstdint>
#include <functional>

#include <QString>
#include <QUndoCommand>

#include <opencv2/core/mat.hpp>

// What one step of the window's undo history goes back to: the Corrector's
// picks, its current picture (shared, never written into) and the turn of its
// source, with whether the view showed a result.
struct PictureState {
    std::array<TPoint, 4> points{};
    std::int32_t pickIndex = -1;
    cv::Mat current;
    bool holdsResult = false;
    int turns = 0;
    bool showsResult = false;

    // The same for the user: the same corners picked (clicks beyond the
    // fourth count as the fourth), the same picture and turn. Which picture
    // the view shows is no step of its own.
    bool SameWork(const PictureState& other) const;
};

// One step between two states, undone and redone by putting the state back
// through `restore`. Pushing it onto a QUndoStack does not restore anything:
// the step is pushed once its work is done.
class StateStep : public QUndoCommand {
  public:
    StateStep(const QString& text, PictureState before, PictureState after,
              std::function<void(const PictureState&)> restore);

    void undo() override;
    void redo() override;

  private:
    PictureState m_before;
    PictureState m_after;
    std::function<void(const PictureState&)> m_restore;
    bool m_pushed = false;
};

// A step that was done already when pushed, undone and redone by the two
// functions given.
class ChangeStep : public QUndoCommand {
  public:
    ChangeStep(const QString& text, std::function<void()> undo, std::function<void()> redo);

    void undo() override;
    void redo() override;

  private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_pushed = false;
};
