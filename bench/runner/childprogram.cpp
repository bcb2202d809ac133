#include "childprogram.h"

#include "monotonicclock.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

ChildProgram::~ChildProgram()
{
    stop();
}

bool ChildProgram::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                         const QString& workingDirectory, const QString& outputFile)
{
    // Everything the child needs is prepared before the fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argStore.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argStore)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (const QString& entry : env.toStringList())
        envStore.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : envStore)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const QByteArray directory = QFile::encodeName(workingDirectory);
    const QByteArray output = QFile::encodeName(outputFile);

    startNs = monotonicNs();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setpgid(0, 0);
        const int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        if (!directory.isEmpty() && chdir(directory.constData()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Also set from this side, so the group exists whichever runs first.
    setpgid(pid, pid);
    processId = pid;
    reaped = false;
    code = -1;
    return true;
}

bool ChildProgram::isRunning()
{
    if (reaped)
        return false;
    int status = 0;
    const pid_t result = waitpid(pid_t(processId), &status, WNOHANG);
    if (result == pid_t(processId)) {
        reaped = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return result == 0;
}

bool ChildProgram::waitForExit(int timeoutMs)
{
    const std::int64_t deadline = monotonicNs() + std::int64_t(timeoutMs) * 1000000;
    while (isRunning()) {
        if (monotonicNs() > deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

void ChildProgram::stop()
{
    if (processId <= 0)
        return;
    if (!reaped) {
        // The program alone, as a desktop ends it: the application quits the
        // way it does from its menu and releases its single-instance marker.
        kill(pid_t(processId), SIGTERM);
        if (!waitForExit(10000)) {
            kill(-pid_t(processId), SIGKILL);
            waitForExit(10000);
        }
    }
    // The engine and its tools may outlive the application for a moment.
    kill(-pid_t(processId), SIGKILL);
    reapOrphans();
    processId = 0;
}

void ChildProgram::becomeSubreaper()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void ChildProgram::reapOrphans()
{
    // Descendants in the killed group take a moment to be handed over.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int status = 0;
        const pid_t result = waitpid(-1, &status, WNOHANG);
        if (result > 0)
            continue;
        if (result < 0 && errno == ECHILD)
            return;
        QThread::msleep(10);
    }
}
