#ifndef CHILDPROGRAM_H
#define CHILDPROGRAM_H

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>

// A measured program, started with fork and exec so the start time is taken
// right before the fork. It runs in a process group of its own with its
// output in a file; stop() ends the whole group (the application and the
// engine it started) and reaps it.
class ChildProgram
{
public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               const QString& workingDirectory, const QString& outputFile);
    bool isRunning();
    // Waits up to timeoutMs for the program to end by itself; true when it
    // did, with its exit code in exitCode().
    bool waitForExit(int timeoutMs);
    // SIGTERM to the program, SIGKILL to its group after a grace period or
    // once it has ended, then reaps them.
    void stop();

    qint64 pid() const { return processId; }
    std::int64_t startedNs() const { return startNs; }
    int exitCode() const { return code; }

    // Makes this process the reaper of orphaned descendants, so an engine
    // whose application has ended never lingers as a zombie.
    static void becomeSubreaper();
    // Reaps any ended descendants that were handed to this process.
    static void reapOrphans();

private:
    qint64 processId = 0;
    std::int64_t startNs = 0;
    int code = -1;
    bool reaped = true;
};

#endif // CHILDPROGRAM_H
