#ifndef STARTUPBENCH_H
#define STARTUPBENCH_H

#include "benchpaths.h"
#include "samples.h"

#include <QString>

// Start-up to the first frame and the memory after start-up has settled, of
// the application and of the reference view, measured in alternating order
// in the same rounds.
class StartupBench
{
public:
    struct Figures {
        Samples startMs;
        Samples applicationObjectMs; // of it, up to the application object
        Samples peakKb;              // VmHWM
        Samples steadyKb;            // VmRSS
    };

    StartupBench(BenchPaths paths, int rounds, int settleMs);
    // False with a reason in error() when a program failed to start or to
    // show a frame.
    bool run();
    QString error() const { return failure; }

    Figures application;
    Figures reference;
    Samples startRatio;
    Samples peakRatio;
    Samples steadyRatio;

private:
    bool measureOnce(bool isApplication, Figures* figures, bool keep);

    BenchPaths paths;
    int rounds;
    int settleMs;
    QString failure;
};

#endif // STARTUPBENCH_H
