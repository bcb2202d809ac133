/*
 * Makes this process the reaper of orphaned descendants, then finds one by its executable and
 * follows it with waitpid(). Call find() once the starter has ended, then poll isRunning(), which
 * collects the exit status that endedNormallyWith() reads.
 */
#include "adoptedprocess.h"

#include "childprocesses.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

AdoptedProcess::AdoptedProcess()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

AdoptedProcess::~AdoptedProcess()
{
    if (isRunning()) {
        ::kill(pid_t(processId), SIGTERM);
        if (!QTest::qWaitFor([this] { return !isRunning(); }, 30000)) {
            ::kill(pid_t(processId), SIGKILL);
            ::waitpid(pid_t(processId), nullptr, 0);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool AdoptedProcess::find(const QString& program)
{
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const ChildProcess& child : childProcesses()) {
        // The kernel's link holds the resolved path, so the wanted one is made canonical before
        // comparing.
        const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(child.pid)).symLinkTarget();
        if (child.state != 'Z' && !wanted.isEmpty() && executable == wanted) {
            processId = child.pid;
            ended = false;
            return true;
        }
    }
    return false;
}

QStringList AdoptedProcess::arguments() const
{
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(processId));
    if (processId <= 0 || !commandLine.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray& word : commandLine.readAll().split('\0'))
        words.append(QString::fromLocal8Bit(word));
    // Each word ends with a null byte: the last split is empty.
    words.removeLast();
    // For example, "a\0b\0" splits into "a", "b" and an empty word.
    return words;
}

bool AdoptedProcess::isRunning()
{
    if (processId <= 0 || ended)
        return false;
    // With WNOHANG the result is 0 while the child runs, its pid once reaped, and -1 on error.
    const pid_t result = ::waitpid(pid_t(processId), &status, WNOHANG);
    // Not a child (any more): nothing to wait for, nor a status to know.
    if (result < 0)
        status = -1;
    ended = result != 0;
    return !ended;
}

// Stays false until isRunning() has noticed the end. A status of 768 (0x0300) means exit code 3.
bool AdoptedProcess::endedNormallyWith(int code) const
{
    return ended && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}
