/*
 * Plays the scenario's steps one after another on the event loop and answers pipe commands between
 * them. runNextStep() drives the sequence: steps that finish at once lead straight to the next,
 * while waiting steps return and let a timer call it again. Commands reach onCommand()
 * independently of the current step, and the longer ones run on one shared calibration timer that
 * ends in finishCalibration(). Both paths report through setStatus() and say(), so the latest
 * caller determines the status. Which calibration file counts depends on the input mode at that
 * moment.
 */
#include "simengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

// The initialisers read this->paths because the parameter of the same name has already been moved
// from. This relies on paths being declared before statusWriter and commandPipe in the class.
SimEngine::SimEngine(SimPaths paths, Scenario scenario, int inputMode, QObject* parent)
    : QObject(parent)
    , paths(std::move(paths))
    , scenario(std::move(scenario))
    , statusWriter(this->paths.statusFile)
    , commandPipe(this->paths.commandPipe, this->paths.replyPipe)
    , stylus(inputMode != 0)
{
    calibrationTimer.setSingleShot(true);
    connect(&calibrationTimer, &QTimer::timeout, this, &SimEngine::finishCalibration);
    connect(&commandPipe, &CommandPipe::commandReceived, this, &SimEngine::onCommand);
    connect(&commandPipe, &CommandPipe::notice, this, [this](const QString& text) { say(text); });
}

void SimEngine::start()
{
    say(QStringLiteral("toskal-main stand-in started, pid %1, working directory %2")
            .arg(QCoreApplication::applicationPid())
            .arg(paths.workingDirectory));
    if (!scenario.source.isEmpty())
        say(QStringLiteral("scenario from %1").arg(scenario.source));
    for (const QString& error : scenario.errors)
        say(QStringLiteral("scenario %1 (ignored)").arg(error));
    say(QStringLiteral("input %1").arg(stylus ? QStringLiteral("stylus") : QStringLiteral("finger")));

    QString error;
    if (commandPipe.open(&error))
        say(QStringLiteral("listening for commands on %1").arg(paths.commandPipe));
    else
        say(QStringLiteral("no commands: %1").arg(error));
    // The scenario runs even when the command pipe could not be opened.
    runNextStep();
}

void SimEngine::runNextStep()
{
    if (nextStep >= scenario.steps.size())
        return;
    // The index moves on before the step runs, so a timer that calls back later finds the
    // following step. With the default single Startup step, the second call sees 1 >= 1 and
    // returns, and the engine just keeps listening.
    const Scenario::Step step = scenario.steps.at(nextStep++);
    switch (step.kind) {
    case Scenario::Step::Startup:
        setStatus(1);
        QTimer::singleShot(scenario.startupMs, this, [this]() {
            // The file is looked up when the timer fires, not when the step begins, so a
            // calibration file that appears during the start-up delay still yields 0 instead of
            // -6.
            setStatus(calibrated() ? 0 : -6);
            runNextStep();
        });
        return;
    case Scenario::Step::Status:
        setStatus(step.number);
        break;
    case Scenario::Step::Sleep:
        QTimer::singleShot(step.number, this, &SimEngine::runNextStep);
        return;
    case Scenario::Step::Print:
        say(step.text);
        break;
    case Scenario::Step::PrintPartial:
        say(step.text, false);
        break;
    case Scenario::Step::WaitFile:
        waitForFile(step.text);
        return;
    case Scenario::Step::Exit:
        say(QStringLiteral("exiting with code %1").arg(step.number));
        std::fflush(stdout);
        // Nothing may run after this step, not even queued commands.
        ::_exit(step.number);
    case Scenario::Step::Crash: {
        say(QStringLiteral("crashing with signal %1").arg(step.number));
        std::fflush(stdout);
        // No core file: a test run would leave one behind for every crash.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The default action is restored so that no installed handler can catch the signal. Signal
        // 11 thus ends the process right in raise(); one that is ignored by default, such as
        // SIGCHLD, reaches the exit below with 128 plus its number.
        std::signal(step.number, SIG_DFL);
        std::raise(step.number);
        ::_exit(128 + step.number);
    }
    case Scenario::Step::Hang:
        say(QStringLiteral("hanging: no more status, commands or output"));
        std::fflush(stdout);
        // Blocks the event loop's own thread, so timers and pipe commands stop as well. pause()
        // returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    runNextStep();
}

void SimEngine::waitForFile(const QString& name)
{
    // Silent while waiting: a partial line printed before must stay as it is.
    const QString path = QDir(paths.workingDirectory).filePath(name);
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, path]() {
        if (!QFile::exists(path))
            return;
        // The timer is still delivering its timeout here and owns the running lambda with its
        // captured path, so it must not be deleted directly. Stopping it keeps the next step from
        // being started twice.
        poll->deleteLater();
        poll->stop();
        say(QStringLiteral("found %1").arg(path));
        runNextStep();
    });
    poll->start(50);
}

// Each request gets exactly one reply, sent before the command's effects. "ok" means only that the
// command was accepted: 't' without a calibration is answered "ok" and then sets status -13.
void SimEngine::onCommand(const QString& requestId, const QString& command)
{
    if (command.size() != 1) {
        say(QStringLiteral("ignored request \"%1\": a command is one character").arg(command));
        commandPipe.reply(requestId, QStringLiteral("invalid"));
        return;
    }
    // A character outside Latin-1 becomes 0 here and ends in the default branch as unknown.
    const char letter = command.at(0).toLatin1();
    switch (letter) {
    case 'a':
    case 'm':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        startCalibration(letter == 'a' ? QStringLiteral("automatic calibration")
                                       : QStringLiteral("touch calibration"),
                         true);
        return;
    case 't':
    case '4':
    case '7': {
        commandPipe.reply(requestId, QStringLiteral("ok"));
        const QString name = letter == 't'   ? QStringLiteral("parallax correction")
                             : letter == '4' ? QStringLiteral("bar calibration")
                                             : QStringLiteral("offset correction");
        if (!calibrated()) {
            say(QStringLiteral("command %1: %2 needs a calibration first").arg(command, name));
            setStatus(-13);
            return;
        }
        startCalibration(name, false);
        return;
    }
    case '0':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        // Stopped before the file is removed, or the pending timer would write it again
        // afterwards.
        abortCalibration();
        QFile::remove(calibrationFile());
        say(QStringLiteral("command 0: calibration reset, removed %1").arg(calibrationFile()));
        setStatus(-6);
        return;
    case 'f':
    case 's':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        // Must come before the mode changes: finishCalibration() picks its file by the current
        // mode and would otherwise write the result under the other input.
        abortCalibration();
        stylus = letter == 's';
        say(QStringLiteral("command %1: %2 input, calibration file %3")
                .arg(command, stylus ? QStringLiteral("stylus") : QStringLiteral("finger"),
                     calibrationFile()));
        setStatus(calibrated() ? 0 : -6);
        return;
    case 'v':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        say(QStringLiteral("command v: sensor viewer opened"));
        return;
    case '8':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        paused = !paused;
        say(QStringLiteral("command 8: calibration %1")
                .arg(paused ? QStringLiteral("paused") : QStringLiteral("resumed")));
        return;
    case '5':
    case '6':
        commandPipe.reply(requestId, QStringLiteral("ok"));
        say(QStringLiteral("command %1: %2 pointer mode")
                .arg(command, letter == '5' ? QStringLiteral("single") : QStringLiteral("multi")));
        return;
    default:
        commandPipe.reply(requestId, QStringLiteral("unknown"));
        say(QStringLiteral("command %1: unknown, ignored").arg(command));
        return;
    }
}

// Starting while another calibration runs replaces its name and restarts the timer, so the earlier
// one neither finishes nor reports an abort.
void SimEngine::startCalibration(const QString& name, bool writesFile)
{
    calibrationName = name;
    calibrationWritesFile = writesFile;
    say(QStringLiteral("%1 started").arg(name));
    setStatus(-11);
    calibrationTimer.start(scenario.calibrationMs);
}

// Leaves the status alone; both callers set a new one afterwards.
void SimEngine::abortCalibration()
{
    if (!calibrationTimer.isActive())
        return;
    calibrationTimer.stop();
    say(QStringLiteral("%1 aborted").arg(calibrationName));
}

void SimEngine::finishCalibration()
{
    if (calibrationWritesFile) {
        QDir().mkpath(QFileInfo(calibrationFile()).absolutePath());
        QSaveFile file(calibrationFile());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("# %1, %2\ninput=%3\n")
                           .arg(calibrationName, QDateTime::currentDateTime().toString(Qt::ISODate),
                                stylus ? QStringLiteral("stylus") : QStringLiteral("finger"))
                           .toUtf8());
        }
        // A failed open also lands here, since commit() returns false for a file that is not open.
        if (!file.commit()) {
            say(QStringLiteral("%1 failed: cannot write %2").arg(calibrationName, calibrationFile()));
            setStatus(-4);
            return;
        }
        say(QStringLiteral("%1 done, wrote %2").arg(calibrationName, calibrationFile()));
    } else {
        say(QStringLiteral("%1 done").arg(calibrationName));
    }
    setStatus(0);
}

QString SimEngine::calibrationFile() const
{
    return stylus ? paths.stylusCalibration : paths.fingerCalibration;
}

// Only the file's existence counts; its content is not read.
bool SimEngine::calibrated() const
{
    return QFile::exists(calibrationFile());
}

void SimEngine::setStatus(int code)
{
    // Remembered even when the scenario suppresses writing or the write fails, so status() can
    // differ from the file.
    currentStatus = code;
    if (!scenario.writesStatus) {
        say(QStringLiteral("status %1 (not written)").arg(code));
        return;
    }
    if (statusWriter.write(code))
        say(QStringLiteral("status %1").arg(code));
    else
        say(QStringLiteral("status %1, but %2 cannot be written").arg(code).arg(statusWriter.path()));
}

void SimEngine::say(const QString& text, bool endLine)
{
    const QByteArray bytes = text.toUtf8() + (endLine ? "\n" : "");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed every time so that partial lines show at once and nothing is lost when a step ends
    // the process through _exit().
    std::fflush(stdout);
}
