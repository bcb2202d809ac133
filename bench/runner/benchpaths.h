#ifndef BENCHPATHS_H
#define BENCHPATHS_H

#include <QString>

// Where the build put the programs the runner starts.
struct BenchPaths {
    QString application; // the bundle's Toskal, with the engine stand-ins beside it
    QString reference;   // the reference view
    QString firstFrameHook;
    QString benchBin; // the benchmark programs

    static BenchPaths fromBuild();
    // Empty when all exist, else what is missing.
    QString missing() const;
};

#endif // BENCHPATHS_H
