#ifndef ADOPTEDPROCESS_H
#define ADOPTEDPROCESS_H

#include <QString>
#include <QStringList>

// A program that another program started and left behind, as an autostart
// reader does: it starts the login items and ends at once. While this object
// lives, this process is the "subreaper" of its descendants, so such a
// program becomes a child of the test instead of init's when its starter
// ends; the test can then follow it and see how it ended as with a child of
// its own. Only descendants of this process are adopted, never the processes
// of other tests.
class AdoptedProcess
{
public:
    AdoptedProcess();
    // Ends the program when it still runs (SIGTERM, then SIGKILL), reaps it
    // and stops adopting.
    ~AdoptedProcess();

    AdoptedProcess(const AdoptedProcess&) = delete;
    AdoptedProcess& operator=(const AdoptedProcess&) = delete;

    // Looks among the children of this process for a running one that
    // executes program (the test must not run another one itself meanwhile);
    // true once found.
    bool find(const QString& program);

    qint64 pid() const { return processId; }
    // Its command line as the kernel holds it, program first.
    QStringList arguments() const;
    // False once it has ended; it is then reaped and its status kept.
    bool isRunning();
    bool endedNormallyWith(int code) const;

private:
    qint64 processId = 0;
    bool ended = false;
    int status = 0;
};

#endif // ADOPTEDPROCESS_H
