#ifndef STARTUPBENCH_H
#define STARTUPBENCH_H

#include "benchpaths.h"
#include "samples.h"

#include <QString>

class DisplayServer;
class Sandbox;

// Start-up to the first frame and the memory after start-up has settled, of
// the application and of the reference view, measured in alternating order
// in the same rounds. Each round starts both twice in a fresh HOME: the
// first start finds no caches of its own (as after an installation), the
// later start finds what the first one left (as on every other day). Both
// show their windows on the given display.
class StartupBench
{
public:
    struct Figures {
        Samples firstStartMs;
        Samples laterStartMs;
        Samples applicationObjectMs; // of a later start, up to the application object
        Samples laterStartCpuMs;     // processor time of a later start up to its first frame
        Samples settledCpuMs;  // processor time of a later start from its first frame to settleMs after it
        Samples settledFrames; // frames its windows drew in that time, the first one not counted
        Samples peakKb;        // VmHWM of a later start
        Samples steadyKb;      // VmRSS of a later start
    };

    StartupBench(BenchPaths paths, const DisplayServer& display, int rounds, int settleMs);
    // False with a reason in error() when a program failed to start or to
    // show a frame.
    bool run();
    QString error() const { return failure; }

    Figures application;
    Figures reference;
    Samples firstStartRatio;
    Samples laterStartRatio;
    Samples laterStartCpuRatio;
    Samples settledCpuRatio;
    Samples peakRatio;
    Samples steadyRatio;

private:
    struct Start {
        double startMs = 0;
        double applicationObjectMs = 0;
        double cpuMs = 0;
        double settledCpuMs = 0;
        double settledFrames = 0;
        double peakKb = 0;
        double steadyKb = 0;
    };

    // One start in the sandbox; the memory is read when settleMs > 0.
    bool measureOnce(const QString& program, const Sandbox& sandbox, int settleMs, Start* start);

    BenchPaths paths;
    const DisplayServer& display;
    int rounds;
    int settleMs;
    QString failure;
};

#endif // STARTUPBENCH_H
