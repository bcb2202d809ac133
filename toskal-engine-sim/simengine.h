#ifndef SIMENGINE_H
#define SIMENGINE_H

#include "commandpipe.h"
#include "scenario.h"
#include "simpaths.h"
#include "statuswriter.h"

#include <QObject>
#include <QTimer>

// The engine stand-in: runs its scenario, reports its status through the
// status file, takes commands from the command tool and tells about every
// event on standard output, one line each.
class SimEngine : public QObject
{
    Q_OBJECT
public:
    // inputMode as the settings hold it: 0 finger, anything else stylus.
    SimEngine(SimPaths paths, Scenario scenario, int inputMode, QObject* parent = nullptr);

    int status() const { return currentStatus; }

public slots:
    void start();

private slots:
    void runNextStep();
    void onCommand(const QString& requestId, const QString& command);
    void finishCalibration();

private:
    void setStatus(int code);
    void say(const QString& text, bool endLine = true);
    QString calibrationFile() const;
    bool calibrated() const;
    void startCalibration(const QString& name, bool writesFile);
    void abortCalibration();
    void waitForFile(const QString& name);

    SimPaths paths;
    Scenario scenario;
    StatusWriter statusWriter;
    CommandPipe commandPipe;
    QTimer calibrationTimer;
    int nextStep = 0;
    int currentStatus = -99;
    bool stylus = false;
    bool paused = false;
    QString calibrationName;
    bool calibrationWritesFile = false;
};

#endif // SIMENGINE_H
