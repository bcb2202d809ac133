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
// written or replaced, so a new code is read at once; setting the environment
// variable TOSKAL_STATUS_POLL_ONLY (read when the listener is made) leaves
// only the polling.
class StatusListener : public QObject
{
    Q_OBJECT
public:
    static StatusListener* instance();
    ~StatusListener() override;

    int currentStatus() const;
    void resetWithProblem();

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

    void stopPolling();

    std::atomic<bool> listening{true};
    std::atomic<int> status{EngineStatus::Unknown};
    // Wakes the polling loop for a stop and tells when it has returned.
    PollingLoopControl loop;
    // Used by the polling loop only.
    FileChangeWaiter fileChanges;

    static StatusListener* _instance;
};

#endif // STATUSLISTENER_H
