#ifndef UPDATERSTATELISTENER_H
#define UPDATERSTATELISTENER_H

#include "pollingloopcontrol.h"

#include <QObject>
#include <QSharedMemory>
#include <QString>

#include <atomic>

// Follows the state the updater publishes in a shared-memory segment: a
// signed 32-bit integer, 1 while an update is in progress, 2 while the
// updater does something else, -1 when it has quit or needs nothing of us.
class UpdaterStateListener : public QObject
{
    Q_OBJECT
public:
    explicit UpdaterStateListener(QString key);
    // Stops the polling loop, waits until it has returned and lets the
    // segment go.
    ~UpdaterStateListener() override;

signals:
    void updateInProcess();

private slots:
    void listenToUpdateProcess();

private:
    QSharedMemory sharedMem;
    std::atomic<bool> listening{false};
    PollingLoopControl loop;
};

#endif // UPDATERSTATELISTENER_H
