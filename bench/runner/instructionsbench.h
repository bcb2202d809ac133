#ifndef INSTRUCTIONSBENCH_H
#define INSTRUCTIONSBENCH_H

#include "benchpaths.h"
#include "samples.h"

#include <QString>

class DisplayServer;
class Sandbox;

// The instructions a later start executes up to its first frame, counted by
// valgrind's callgrind over every thread of the process; unlike the times,
// the counts repeat to a few per mille however busy the machine is. Each
// round gives Toskal and the reference a fresh HOME, starts each once
// without the profiler (the first start, which leaves the caches a later
// start finds) and once under it; the first-frame hook ends the program at
// its first frame.
class InstructionsBench
{
public:
    InstructionsBench(BenchPaths paths, const DisplayServer& display, int rounds);
    // False with a reason in error() when valgrind is missing or a program
    // showed no frame.
    bool run();
    QString error() const { return failure; }

    Samples applicationMillions;
    Samples referenceMillions;
    Samples ratio;

private:
    // The count of the program's own process (children it forks without
    // exec are counted apart and left out); negative on failure.
    double countOnce(const QString& program, const Sandbox& sandbox);
    bool runToFirstFrame(const QString& program, const QStringList& arguments, const Sandbox& sandbox,
                         const QString& output);

    BenchPaths paths;
    const DisplayServer& display;
    int rounds;
    QString valgrind;
    QString failure;
};

#endif // INSTRUCTIONSBENCH_H
