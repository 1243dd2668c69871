#pragma once

// How the window runs its longer commands, for the files of TForm1 alone.
#include "ui/Unit1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

// While a command runs: the busy cursor and its hint, shown before the work
// starts, and the commands disabled; all come back when it ends, however it
// ends.
class TForm1::BusyScope {
  public:
    BusyScope(TForm1& form, const char* hint) : m_form(form), m_focus(QApplication::focusWidget()) {
        m_form.m_drag.reset();
        m_form.m_notice.clear();
        m_form.m_busyHint = QString::fromUtf8(hint);
        m_form.EnableCommands(false);
        m_focusTakenBy = QApplication::focusWidget();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_form.ShowPickState();
        m_form.repaint();
    }
    ~BusyScope() {
        m_form.m_busyHint.clear();
        m_form.EnableCommands(true);
        // Disabling the zoom box or the strip took its focus, to nothing or
        // to the next control; unless the user has put it somewhere since,
        // the keys go back where they were, so that Ctrl+Up or Delete still
        // reach the strip after a click on a page.
        QWidget* const now = QApplication::focusWidget();
        if (m_focus && m_focus != now && (!now || now == m_focusTakenBy))
            m_focus->setFocus(Qt::OtherFocusReason);
        QGuiApplication::restoreOverrideCursor();
        m_form.ShowPickState();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TForm1& m_form;
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_focusTakenBy;
};

template <class Work> void TForm1::OffThread(Work&& work) {
    // The window repaints and the loupe follows the pointer meanwhile; the
    // commands are disabled or wait (Command).
    try {
        m_work.Start([&](BackgroundWork::Run&) { work(); });
    } catch (...) {
        m_deferred.Replay();
        throw;
    }
    m_deferred.Replay();
}
