#ifndef STATUSLISTENER_H
#define STATUSLISTENER_H

#include <QObject>

#include <atomic>

// Polls the engine's status file every 300 ms on a worker thread and signals
// every new status code.
class StatusListener : public QObject
{
    Q_OBJECT
public:
    static StatusListener* instance();
    ~StatusListener() override;

    int currentStatus() const;
    void resetWithProblem();

signals:
    void statusChanged(int id);

private slots:
    void readStatusFile();

private:
    StatusListener();

    std::atomic<bool> listening{true};
    std::atomic<bool> loopStopped{false};
    std::atomic<int> status{-99};

    static StatusListener* _instance;
};

#endif // STATUSLISTENER_H
