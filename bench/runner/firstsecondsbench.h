#ifndef FIRSTSECONDSBENCH_H
#define FIRSTSECONDSBENCH_H

#include "benchpaths.h"
#include "samples.h"

#include <QString>

class DisplayServer;
class Sandbox;

// The processor time of the first seconds of a program, as the system sees
// it from outside: utime + stime of /proc/<pid>/stat (every thread of the
// process, those that ended included; children such as the engine not
// counted) from the exec to that many seconds later. The figures are the
// same account read to the nanosecond through the process's CPU-time
// clock: the 10 ms clock ticks of /proc are a seventh of a start that
// costs 70 ms. The ticks are kept beside them. Nothing is preloaded
// into the programs. Toskal and the reference alternate in the same rounds;
// each round starts both twice in a fresh HOME, as the start-up does: a
// first start and a later one that finds what the first left.
class FirstSecondsBench
{
public:
    FirstSecondsBench(BenchPaths paths, const DisplayServer& display, int rounds, int seconds);
    // False with a reason in error() when a program failed to start or
    // ended before the time was up.
    bool run();
    QString error() const { return failure; }

    Samples applicationFirstMs;
    Samples referenceFirstMs;
    Samples applicationLaterMs;
    Samples referenceLaterMs;
    Samples firstRatio;
    Samples laterRatio;
    // utime + stime of /proc, in its clock ticks, of the later starts.
    Samples applicationLaterTicksMs;
    Samples referenceLaterTicksMs;

private:
    struct Used {
        double exactMs = 0;
        double ticksMs = 0;
    };
    bool measureOnce(const QString& program, const Sandbox& sandbox, Used* used);

    BenchPaths paths;
    const DisplayServer& display;
    int rounds;
    int seconds;
    QString failure;
};

#endif // FIRSTSECONDSBENCH_H
