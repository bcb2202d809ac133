#ifndef IDLEBENCH_H
#define IDLEBENCH_H

#include "benchpaths.h"
#include "samples.h"

#include <QString>

class DisplayServer;

// CPU time the application uses while the engine is ready and nothing
// happens, as a share of one core, next to the reference view idling over
// the same wall-clock window, both on the given display.
class IdleBench
{
public:
    IdleBench(BenchPaths paths, const DisplayServer& display, int rounds, int seconds);
    bool run();
    QString error() const { return failure; }

    Samples applicationPercent;
    Samples referencePercent;
    Samples enginePercent;
    // Times a second the threads were put on a processor (wake-ups).
    Samples applicationWakeUps;
    Samples referenceWakeUps;

private:
    BenchPaths paths;
    const DisplayServer& display;
    int rounds;
    int seconds;
    QString failure;
};

#endif // IDLEBENCH_H
