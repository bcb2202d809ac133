// Preloaded (LD_PRELOAD) into a program whose start-up is measured: notes the
// monotonic time at which the program's application object comes into being
// and at which the first Qt Quick window of the process has put its first
// frame on screen. It works the same for every program it is preloaded into,
// so the measured programs carry no code of their own for it.
//
// BENCH_FIRST_FRAME_FILE names the file the two times are written to, as
// lines "application <ns>" and "first-frame <ns>", each followed by the
// processor time used up to then ("application-cpu <ns>", "first-frame-cpu
// <ns>"), which a busy machine disturbs less than the wall time. The variables are taken
// out of the environment at once, so programs started by the measured one
// (the engine, the command tool) run without the hook.
//
// BENCH_SETTLED_AFTER_MS asks for a third mark that many milliseconds after
// the first frame ("settled <ns>", "settled-cpu <ns>"): the processor time of
// the first seconds of the running program, with the frames its Qt Quick
// windows swapped meanwhile ("settled-frames <count>").
//
// With BENCH_QUIT_AT_FIRST_FRAME set the program ends right after the first
// frame, so a profiler run (valgrind --tool=callgrind) covers the start-up
// up to the first frame and nothing after it.
#include "monotonicclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// The processor time the whole process has used so far.
std::int64_t processCpuNs()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return std::int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

void writeMark(const std::string& path, const char* name, std::int64_t ns)
{
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s %lld\n%s-cpu %lld\n", name, static_cast<long long>(ns), name,
                     static_cast<long long>(processCpuNs()));
        std::fclose(file);
    }
}

class FirstFrameWatcher : public QObject
{
public:
    FirstFrameWatcher(std::string path, bool quitAtFirstFrame, int settledAfterMs)
        : QObject(QCoreApplication::instance())
        , path(std::move(path))
        , quitAtFirstFrame(quitAtFirstFrame)
        , settledAfterMs(settledAfterMs)
    {
    }

protected:
    // Every event of the GUI thread passes here until the first frame: a
    // Qt Quick window is hooked the first time it receives any event, which
    // is long before it can render.
    bool eventFilter(QObject* watched, QEvent*) override
    {
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
            if (!hooked.contains(window)) {
                hooked.insert(window);
                // Direct: the frame is noted on the thread that swapped it.
                connect(
                    window, &QQuickWindow::frameSwapped, this, [this] { onFrameSwapped(); },
                    Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    void onFrameSwapped()
    {
        const std::int64_t now = monotonicNs();
        if (done.exchange(true)) {
            if (!settled)
                ++framesAfterFirst;
            return;
        }
        writeMark(path, "first-frame", now);
        if (quitAtFirstFrame)
            _exit(0);
        // From here on the program runs without the hook in its way.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                QCoreApplication::instance()->removeEventFilter(this);
                if (settledAfterMs > 0)
                    QTimer::singleShot(settledAfterMs, this, [this] {
                        settled = true;
                        // Before the mark the runner waits for.
                        if (FILE* file = std::fopen(path.c_str(), "a")) {
                            std::fprintf(file, "settled-frames %d\n", framesAfterFirst.load());
                            std::fclose(file);
                        }
                        writeMark(path, "settled", monotonicNs());
                    });
            },
            Qt::QueuedConnection);
    }

    std::string path;
    bool quitAtFirstFrame;
    int settledAfterMs;
    QSet<QObject*> hooked;
    std::atomic<bool> done{false};
    std::atomic<bool> settled{false};
    std::atomic<int> framesAfterFirst{0};
};

void installFirstFrameWatcher()
{
    const std::int64_t now = monotonicNs();
    const char* file = std::getenv("BENCH_FIRST_FRAME_FILE");
    if (!file)
        return;
    const std::string path = file;
    const bool quitAtFirstFrame = std::getenv("BENCH_QUIT_AT_FIRST_FRAME") != nullptr;
    const char* settled = std::getenv("BENCH_SETTLED_AFTER_MS");
    const int settledAfterMs = settled ? std::atoi(settled) : 0;
    unsetenv("BENCH_FIRST_FRAME_FILE");
    unsetenv("BENCH_QUIT_AT_FIRST_FRAME");
    unsetenv("BENCH_SETTLED_AFTER_MS");
    unsetenv("LD_PRELOAD");
    writeMark(path, "application", now);
    QCoreApplication::instance()->installEventFilter(
        new FirstFrameWatcher(path, quitAtFirstFrame, settledAfterMs));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrameWatcher)
