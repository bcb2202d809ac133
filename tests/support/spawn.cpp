/*
 * These helpers start, watch and end child processes with plain system calls. spawnChild() is the
 * base; spawnBusDaemon() adds a pipe on which the daemon reports its address, read by
 * readLineFrom(). The caller owns the id it gets and has to see the child reaped, through
 * endChild() or childHasEnded().
 */
#include "spawn.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

pid_t spawnChild(const QByteArray& program, const QList<QByteArray>& arguments,
                 const QProcessEnvironment& environment)
{
    // Everything the child needs is prepared before the fork: after it, only
    // async-signal-safe calls are made.
    const QByteArray path = QStandardPaths::findExecutable(QString::fromLocal8Bit(program)).toLocal8Bit();
    // A missing program shows here as -1; if execve fails later, the caller sees only a child that
    // ends with 127.
    if (path.isEmpty())
        return -1;
    std::vector<char*> argv;
    // argv points into the caller's byte arrays without copying them, and the null pointer marks
    // its end.
    argv.push_back(const_cast<char*>(program.constData()));
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    // entries keeps the converted strings alive for envp, which would otherwise point into
    // temporaries already gone.
    QList<QByteArray> entries;
    for (const QString& entry : environment.toStringList())
        entries.append(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (const QByteArray& entry : entries)
        envp.push_back(const_cast<char*>(entry.constData()));
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent leaves here with the child's id, or with -1 when the fork failed.
    if (pid != 0)
        return pid;

    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that ends after prctl. One that ended before it shows
    // as a changed parent id.
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    ::execve(path.constData(), argv.data(), envp.data());
    ::_exit(127);
}

void endChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // waitpid gives 0 while the child runs, its id once it is reaped, and -1 when there is no such
    // child; the last two end the loop.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (timer.elapsed() > 5000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(10);
    }
    pid = -1;
}

bool childHasEnded(pid_t pid)
{
    // Only the call that reaps the child returns true for its id. Asked again, waitpid fails and
    // the answer is false, so the caller has to drop the id after a true.
    return pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) == pid;
}

pid_t spawnBusDaemon(const QString& configFile, int timeoutMs, QByteArray* address, QString* error)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The daemon inherits the write end under the same number, so 7 here becomes
    // --print-address=7. The read end is closed on exec.
    pid_t pid = spawnChild("dbus-daemon", {"--nofork", "--config-file=" + configFile.toLocal8Bit(),
                                           "--print-address=" + QByteArray::number(fds[1])});
    ::close(fds[1]);
    // With this process's write end closed, a daemon that exits early shows as end of file, and
    // the read below need not wait out its timeout.
    if (pid <= 0) {
        ::close(fds[0]);
        *error = QStringLiteral("dbus-daemon could not be started");
        return -1;
    }
    *address = readLineFrom(fds[0], timeoutMs).trimmed();
    ::close(fds[0]);
    if (address->isEmpty()) {
        endChild(pid);
        *error = QStringLiteral("dbus-daemon reported no address");
        return -1;
    }
    return pid;
}

QByteArray readLineFrom(int fd, int timeoutMs)
{
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.endsWith('\n') && timer.elapsed() < timeoutMs) {
        // Waiting in slices of 100 ms keeps the overrun past timeoutMs to about one slice.
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // At end of file or on an error, what has come so far is returned, even without a line
        // feed.
        if (got <= 0)
            break;
        line.append(buffer, int(got));
    }
    return line;
}
