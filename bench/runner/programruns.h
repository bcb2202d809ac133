#ifndef PROGRAMRUNS_H
#define PROGRAMRUNS_H

struct BenchPaths;
struct Options;
class Report;

// The benchmarks that run a program of their own, offscreen: status and
// command latency, the long run, stress mode.

// With change notification the status file is read as soon as it is
// replaced; with polling only (TOSKAL_STATUS_POLL_ONLY, as where its folder
// cannot be watched) at the next 300 ms poll.
void runStatusLatency(const BenchPaths& paths, const Options& options, Report& report, bool pollOnly);
void runCommandLatency(const BenchPaths& paths, const Options& options, Report& report);
void runLongRun(const BenchPaths& paths, const Options& options, Report& report);
void runStress(const BenchPaths& paths, const Options& options, Report& report);

#endif // PROGRAMRUNS_H
