/*
 * Polls on a loop of its own whether another holder of the run guard is there, and emits
 * hasExited() and ends the loop at the first probe that finds none. The constructor starts the
 * loop, and the destructor stops it.
 */
#include "exitlistener.h"

#include "globalsettings.h"
#include "testwaits.h"

#include <QDebug>

ExitListener* ExitListener::_instance = nullptr;

ExitListener* ExitListener::instance(QObject* parent)
{
    if (!_instance)
        _instance = new ExitListener(parent);
    return _instance;
}

ExitListener::ExitListener(QObject* parent)
    : QObject(parent)
    , listening(true)
    , runGuard(GS::instance()->runGuardKey)
{
    loop.start(this, [this]() { listenToExit(); });
}

ExitListener::~ExitListener()
{
    if (_instance == this)
        _instance = nullptr;
    // Cleared before the wait, so a loop that wakes from its sleep ends without another probe.
    listening = false;
    loop.stopAndWait();
}

bool ExitListener::isAnotherRunning()
{
    std::lock_guard<std::mutex> lock(runGuardMutex);
    return runGuard.isAnotherRunning();
}

void ExitListener::listenToExit()
{
    PollingLoopScope scope(loop);
    while (listening) {
        loop.sleep(TestWaits::ms("exit-watch", 1000));
        if (!listening)
            break;
        if (!isAnotherRunning()) {
            qDebug() << "Detected app is not running anymore";
            emit hasExited();
            listening = false;
        }
    }
}
