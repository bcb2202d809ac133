#include "displayloss.h"

#include "logfile.h"
#include "mainwindow.h"

#include <QDebug>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace DisplayLoss
{

namespace
{

std::atomic<bool> armed{false};
std::atomic<bool> ending{false};
std::atomic<bool> registered{false};

// How many threads may call exit() at the same time: each takes one
// registration of the handler (the C library calls each registration once),
// the first one ends the process, the others wait for that.
constexpr int concurrentExits = 4;

void onExit()
{
    if (!armed.exchange(false)) {
        if (ending) {
            // Another thread is ending the process; its end must not race
            // with this thread's run through the process's destructors.
            for (;;)
                ::pause();
        }
        return;
    }
    ending = true;
    if (MainWindow* window = mainWindow.load())
        window->endForLostDisplay();
    if (LogFile* log = LogFile::current())
        log->flush();
    std::fflush(stdout);
    ::_exit(1);
}

} // namespace

void arm()
{
    if (!registered.exchange(true)) {
        for (int i = 0; i < concurrentExits; ++i)
            std::atexit(onExit);
    }
    armed = true;
}

void disarm()
{
    armed = false;
}

} // namespace DisplayLoss
