#ifndef EXITLISTENER_H
#define EXITLISTENER_H

#include "pollingloopcontrol.h"
#include "runguard.h"

#include <QObject>

#include <atomic>
#include <mutex>

// Follows whether the application holding the single-instance marker under the
// settings' runGuardKey still runs, and signals once when it has gone.
class ExitListener : public QObject
{
    Q_OBJECT
public:
    static ExitListener* instance(QObject* parent = nullptr);

    explicit ExitListener(QObject* parent = nullptr);
    // Stops the polling loop and waits until it has returned.
    ~ExitListener() override;

    bool isAnotherRunning();

signals:
    void hasExited();

private slots:
    void listenToExit();

private:
    std::atomic<bool> listening{false};
    RunGuard runGuard;
    // The loop and callers of isAnotherRunning() share the guard's objects.
    std::mutex runGuardMutex;
    PollingLoopControl loop;

    static ExitListener* _instance;
};

#endif // EXITLISTENER_H
