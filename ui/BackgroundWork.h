#pragma once

#include <atomic>
#include <exception>
#include <functional>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

// Runs one piece of work off the window's thread while the window's event
// loop goes on, and returns once it is done: the window repaints and takes
// its events meanwhile, and whatever the work reports reaches the window's
// thread in order. The work can tell how far it is and hear that it is asked
// to stop; stopping is its own decision (it throws WorkCancelled).
class BackgroundWork {
  public:
    // Thrown by a work that stops because it was asked to.
    struct WorkCancelled : std::exception {
        const char* what() const noexcept override { return "cancelled"; }
    };

    // What the work sees of its run, on the worker thread.
    class Run {
      public:
        // Asked to stop: the work throws WorkCancelled at the next place it can.
        bool Cancelled() const { return m_owner.m_cancel.load(); }
        void ThrowIfCancelled() const {
            if (Cancelled())
                throw WorkCancelled();
        }
        // How far the work is: `done` of `total` steps. The window hears it
        // through OnProgress, on its own thread, before the work goes on, so
        // that a cancel it asks for in answer is seen at the next check.
        void Progress(int done, int total) {
            QMetaObject::invokeMethod(
                &m_home,
                [this, done, total] {
                    if (m_owner.OnProgress)
                        m_owner.OnProgress(done, total);
                },
                Qt::BlockingQueuedConnection);
        }

      private:
        friend class BackgroundWork;
        Run(BackgroundWork& owner, QObject& home) : m_owner(owner), m_home(home) {}
        BackgroundWork& m_owner;
        QObject& m_home;
    };

    // Called on the window's thread as the work reports (done, total).
    std::function<void(int done, int total)> OnProgress;

    // Runs work(Run&) on a worker thread and waits in a nested event loop
    // until it ends; what it throws is thrown here, on the window's thread.
    // One run at a time, started on the window's thread.
    template <class Work> void Start(Work&& work) {
        m_running = true;
        std::exception_ptr failure;
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&] {
            Run run(*this, loop);
            try {
                work(run);
            } catch (...) {
                // Carried to the window's thread and thrown there.
                failure = std::current_exception();
            }
        }));
        if (!watcher.isFinished())
            loop.exec();
        watcher.waitForFinished();
        m_running = false;
        m_cancel = false;
        if (failure)
            std::rethrow_exception(failure);
    }

    // Asks the running work to stop; nothing when none runs.
    void Cancel() {
        if (m_running)
            m_cancel = true;
    }
    bool Running() const { return m_running; }

  private:
    std::atomic<bool> m_cancel = false;
    bool m_running = false;
};
