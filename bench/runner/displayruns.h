#ifndef DISPLAYRUNS_H
#define DISPLAYRUNS_H

#include <QString>

struct BenchPaths;
class DisplayServer;
struct Options;
class Report;

// The benchmarks measured once per display: start-up, memory, idle cost,
// and where they have a target the instructions up to the first frame and
// the processor time of the first seconds.

// A figure measured on a display, as its row names it.
QString on(const QString& figure, const DisplayServer& display);
void runStartup(const BenchPaths& paths, const DisplayServer& display, const Options& options,
                Report& report);
void runInstructions(const BenchPaths& paths, const DisplayServer& display, const Options& options,
                     Report& report);
void runFirstSeconds(const BenchPaths& paths, const DisplayServer& display, const Options& options,
                     Report& report);
void runIdle(const BenchPaths& paths, const DisplayServer& display, const Options& options, Report& report);

#endif // DISPLAYRUNS_H
