/*
 * Runs a program through QProcess and gathers its merged output in collected, from the readyRead
 * handler and from a final read after each wait. The waits process events, which is what lets that
 * handler run while a test is waiting.
 */
#include "applicationrun.h"

#include <QTest>

#include <csignal>

QString ApplicationRun::program()
{
    return qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");
}

ApplicationRun::ApplicationRun(const QProcessEnvironment& environment, const QStringList& arguments,
                               const QString& starter)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    connect(&process, &QProcess::readyRead, this, [this] { collected += process.readAll(); });
    process.start(starter, arguments);
    isStarted = process.waitForStarted(30000);
}

ApplicationRun::~ApplicationRun()
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    // Time for an orderly shutdown comes first; a process that ignores SIGTERM is killed after 30
    // seconds.
    if (!waitForEnd(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
}

bool ApplicationRun::waitForOutput(const QByteArray& text, int timeoutMs)
{
    // The end of the process also stops the wait, so a crash at start fails at once instead of
    // after the full timeout.
    QTest::qWaitFor([&] { return collected.contains(text) || process.state() == QProcess::NotRunning; },
                    timeoutMs);
    collected += process.readAll();
    return collected.contains(text);
}

bool ApplicationRun::waitForEnd(int timeoutMs)
{
    QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    collected += process.readAll();
    return process.state() == QProcess::NotRunning;
}

// The state is checked first because the exit code has no meaning while the process runs.
bool ApplicationRun::endedNormallyWith(int code) const
{
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == code;
}

QString ApplicationRun::describe() const
{
    // The last 8000 bytes keep a failure message readable.
    return QStringLiteral("%1: exit status %2, code %3 (%4)\n%5")
        .arg(process.program())
        .arg(process.exitStatus())
        .arg(process.exitCode())
        .arg(process.errorString())
        .arg(QString::fromUtf8(collected.right(8000)));
}
