#ifndef STATUSLISTENER_H
#define STATUSLISTENER_H

#include "enginestatus.h"
#include "filechangewaiter.h"
#include "pollingloopcontrol.h"

#include <QObject>
#include <QString>

#include <atomic>

class QIODevice;

// Polls the engine's status file every 300 ms on a worker thread and signals
// every new status code. The wait between polls ends early when the file is
// written or replaced, so a new code is read at once. Where the kernel tells
// every change of the file's folder (a local file system, watched), a file
// that was read is left alone until it changes, with a look every
// safetyCheckMs for what the kernel never tells (writes through a memory
// mapping); a missing file, a folder that cannot be watched and network or
// FUSE file systems keep the 300 ms poll. Setting the environment variable
// TOSKAL_STATUS_POLL_ONLY (read when the listener is made) leaves only the
// polling.
class StatusListener : public QObject
{
    Q_OBJECT
public:
    static StatusListener* instance();
    ~StatusListener() override;

    int currentStatus() const;
    void resetWithProblem();
    // For an engine started afresh (Restart Engine): as after an engine end,
    // the status file is removed and polling starts anew, but the stored code
    // goes back to unknown without a notification, so the new engine's first
    // code is always notified.
    void resetForNewEngine();

    // How long the user interface thread waits for the polling loop to stop
    // before it goes on without it.
    static constexpr int stopWaitMs = 2000;
    static constexpr int pollMs = 300;
    static constexpr int safetyCheckMs = 5000;

    // Reads the first line of the status file from `file` and converts it:
    // every "Result=" is removed and the rest must be a decimal 32-bit
    // integer. `text` receives the line after the removal. A real status line
    // holds a few dozen bytes: a first line longer than maximumLineLength
    // does not convert, and no more than maximumLineLength + 1 bytes are read
    // whatever the file holds.
    static bool readStatusLine(QIODevice* file, int* value, QString* text);
    static constexpr int maximumLineLength = 4096;

signals:
    void statusChanged(int id);

private slots:
    void readStatusFile();

private:
    StatusListener();

    // Stops the polling loop, waiting for it at most stopWaitMs.
    void stopPolling();
    void startPolling();

    std::atomic<bool> listening{true};
    std::atomic<int> status{EngineStatus::Unknown};
    // Wakes the polling loop for a stop and tells when it has returned.
    PollingLoopControl loop;
    // Loops started, and loops that have begun. Each loop takes a ticket as
    // it begins and goes on only while it holds the newest: a loop that did
    // not stop in time ends at its next look, never polls beside its
    // successor.
    std::atomic<int> loopsStarted{0};
    std::atomic<int> loopTickets{0};
    // Used by the polling loop only.
    FileChangeWaiter fileChanges;
    QString lastProblem;

    static StatusListener* _instance;
};

#endif // STATUSLISTENER_H
