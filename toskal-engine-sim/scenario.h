#ifndef SCENARIO_H
#define SCENARIO_H

#include <QString>
#include <QStringList>
#include <QVector>

// What the engine stand-in does when it starts and how the command tool
// stand-in behaves: a tiny line-based script, read from the file
// "sim-scenario" in the working directory or, when there is none, from the
// environment variable TOSKAL_SIM_SCENARIO (steps separated by ";" or line
// ends). It is read again at every start, so changing it steers the next
// start of the engine without touching the running one.
class Scenario
{
public:
    struct Step {
        enum Kind { Startup, Status, Sleep, Print, PrintPartial, WaitFile, Exit, Crash, Hang };
        Kind kind = Startup;
        int number = 0; // status code, milliseconds, exit code or signal
        QString text;   // printed text or file name

        bool operator==(const Step& other) const
        {
            return kind == other.kind && number == other.number && text == other.text;
        }
    };

    static const char* const environmentVariable;
    static const char* const fileName;
    // Only the start of a longer file is read.
    static const qint64 maximumScriptBytes;

    static Scenario parse(const QString& text);
    // The file in workingDirectory when it exists, else the environment.
    static Scenario load(const QString& workingDirectory);

    // The engine's steps in order; without a step of its own a scenario runs
    // the normal start-up.
    QVector<Step> steps{Step{}};
    bool writesStatus = true;
    // The engine goes on running after the program that started it ends.
    bool outlivesParent = false;
    int startupMs = 500;
    int calibrationMs = 1500;

    bool toolHangs = false;
    bool toolFails = false;
    int toolExitCode = 1;
    int toolTimeoutMs = 5000;

    QString source;     // where it was read from, for the start-up line
    QStringList errors; // "line N: ..." for every line that was not understood
};

#endif // SCENARIO_H
