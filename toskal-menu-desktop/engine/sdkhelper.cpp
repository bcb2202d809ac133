#include "sdkhelper.h"

#include "enginestatus.h"
#include "platform/session.h"
#include "statuslistener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

SdkHelper* SdkHelper::_instance = nullptr;

namespace
{

const QString engineProgram = QStringLiteral("./toskal-main");
const QString toolPath = QStringLiteral("./toskal-sdk");
const int toolTimeoutMs = 30000;
const int killedToolWaitMs = 5000;

} // namespace

SdkHelper* SdkHelper::instance(QObject* parent)
{
    if (!_instance)
        _instance = new SdkHelper(parent);
    return _instance;
}

SdkHelper::SdkHelper(QObject* parent)
    : QObject(parent)
{
}

SdkHelper::~SdkHelper()
{
    qDebug() << "delete sdk";
    // Command runs use this object on their own threads; let them end first.
    commandRuns.stopAndWait();
    if (process) {
        // The engine's end is no longer of interest: no restart, no status.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    if (_instance == this)
        _instance = nullptr;
}

QString SdkHelper::argumentFor(int action)
{
    switch (action) {
    case AutoCalibration:
        return QStringLiteral("a");
    case ManualCalibration:
        return QStringLiteral("m");
    case SensorViewer:
        return QStringLiteral("v");
    case ParallaxCorrection:
        return QStringLiteral("t");
    case StylusInput:
        return QStringLiteral("s");
    case FingerInput:
        return QStringLiteral("f");
    case ResetCalibration:
        return QStringLiteral("0");
    case PauseResumeCalibration:
        return QStringLiteral("8");
    case SinglePointerMode:
        return QStringLiteral("5");
    case MultiPointerMode:
        return QStringLiteral("6");
    case ScanrailCalibration:
        return QStringLiteral("4");
    case OffsetCorrection:
        return QStringLiteral("7");
    default:
        return QString();
    }
}

void SdkHelper::resetLastAction()
{
    lastAction = -1;
    lastActionRetries = 0;
}

void SdkHelper::startToskal()
{
    if (process) {
        // Called from within the old process's own finished notification.
        process->deleteLater();
        process = nullptr;
    }
    if (isQuitting()) {
        qDebug() << "The application is quitting: the engine is not started";
        return;
    }
    process = new QProcess(this);
    process->setReadChannel(QProcess::StandardOutput);
    // Nobody reads the engine's error output; pass it on instead of letting
    // it pile up in memory for as long as the engine runs.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(onReadyRead()));
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(onFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(onErrorOccurred(QProcess::ProcessError)));
    connect(process, SIGNAL(stateChanged(QProcess::ProcessState)), this, SIGNAL(engineStateChanged()));
    qDebug() << "starting" << engineProgram;
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->start(engineProgram, QStringList(), QIODevice::ReadWrite);
}

void SdkHelper::trigger(SdkHelper::Action action)
{
    trigger(int(action));
}

void SdkHelper::trigger(int action)
{
    commandRuns.start(this, SLOT(processTrigger(int)), action);
}

QString SdkHelper::enginePath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QFileInfo(engineProgram).fileName();
}

bool SdkHelper::isEngineRunning() const
{
    return process && process->state() != QProcess::NotRunning;
}

bool SdkHelper::isQuitting() const
{
    return quitting || platform::Session::terminationSignalled();
}

void SdkHelper::restartEngine()
{
    if (isEngineRunning()) {
        qDebug() << "Restart Engine: the engine runs, nothing to do";
        return;
    }
    if (isQuitting()) {
        qDebug() << "Restart Engine: the application is quitting, nothing to do";
        return;
    }
    qDebug() << "Restart Engine";
    restartCount = 0;
    lastAction = -1;
    lastActionRetries = 0;
    ends.clear();
    setFailure(QString(), QString(), false, false);
    // As after an engine end: the dead engine's file and code are gone, so
    // the new engine's first code reaches the scene even when it equals the
    // last one.
    StatusListener::instance()->resetForNewEngine();
    startToskal();
}

void SdkHelper::setFailure(const QString& text, const QString& shownText, bool isGivenUp, bool isNotStarted)
{
    failure = text;
    shownFailure = shownText;
    givenUp = isGivenUp;
    notStarted = isNotStarted;
    emit failureChanged();
}

void SdkHelper::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || sender() != process)
        return;
    // No finished notification follows: nothing restarts the engine.
    const QString path = enginePath();
    const QFileInfo program(path);
    // The sentence in English for the log, and in the user's language for
    // the window.
    QString text;
    QString shownText;
    if (!program.exists()) {
        const char* sentence = QT_TR_NOOP("The engine program %1 is missing.");
        text = QString::fromUtf8(sentence).arg(path);
        shownText = tr(sentence).arg(path);
    } else if (!program.isFile() || !program.isExecutable()) {
        const char* sentence = QT_TR_NOOP("The engine program %1 is not executable.");
        text = QString::fromUtf8(sentence).arg(path);
        shownText = tr(sentence).arg(path);
    } else {
        const char* sentence = QT_TR_NOOP("The engine program %1 could not be started: %2");
        text = QString::fromUtf8(sentence).arg(path, process->errorString());
        shownText = tr(sentence).arg(path, process->errorString());
    }
    qDebug().noquote() << "Engine could not be started:" << text;
    setFailure(text, shownText, false, true);
}

void SdkHelper::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (isQuitting()) {
        qDebug() << "Toskal exited while quitting, code = " << exitCode << " status = " << int(status);
        if (process)
            process->close();
        return;
    }
    // The count of ends begins again wherever the restart count does.
    if (restartCount == 0)
        ends.clear();
    ends.record(exitCode, status == QProcess::CrashExit);
    if (restartCount > 5) {
        setFailure(ends.describe(), ends.describe(EngineEnds::Wording::Translated), true, false);
        emit statusChanged(EngineStatus::GaveUp);
        return;
    }
    qDebug() << "Toskal exited, code = " << exitCode << " status = " << int(status);
    if (process)
        process->close();

    // Emits Recovering on this thread, so the pending command is cleared before it is looked at below.
    StatusListener::instance()->resetWithProblem();
    startToskal();

    qDebug() << "lastAction: " << lastAction;
    if (lastAction != -1) {
        if (++lastActionRetries > 3) {
            qDebug() << "Maximum retry exceeded, will not start the last action again";
            lastAction = -1;
            lastActionRetries = 0;
        } else {
            qDebug() << "Send last action again";
            trigger(int(lastAction));
        }
    }
    ++restartCount;
}

void SdkHelper::processTrigger(int action)
{
    PollingLoopScope scope(commandRuns);
    StatusListener* listener = StatusListener::instance();
    qDebug() << "Action: " << action << " last: " << lastAction
             << " current toskal status = " << listener->currentStatus();

    while (!EngineStatus::canTakeCommands(listener->currentStatus()) && !commandRuns.stopRequested())
        commandRuns.sleep(100);

    const QString argument = argumentFor(action);
    if (commandRuns.stopRequested()) {
        // The object is going away; the command is not sent.
    } else if (!argument.isEmpty()) {
        lastAction = action;
        const QStringList arguments{argument};
        {
            QProcess tool;
            tool.setWorkingDirectory(QCoreApplication::applicationDirPath());
            tool.start(toolPath, arguments, QIODevice::ReadWrite);
            const bool finished = tool.waitForFinished(toolTimeoutMs);
            qDebug() << "returned from " << toolPath << " : " << finished;
            if (finished) {
                restartCount = 0;
                qDebug() << "Sdk successful for command: " << arguments;
                lastAction = -1;
                lastActionRetries = 0;
            } else if (tool.state() != QProcess::NotRunning) {
                tool.kill();
                // A tool stuck in the system may not end even now; its
                // command thread, and with it the end of this object, must
                // not wait for it forever.
                if (!tool.waitForFinished(killedToolWaitMs))
                    qDebug() << "gave up waiting for" << toolPath << "to end after it was killed";
            }
        }
    } else {
        qDebug() << "[SdKHelper] no argument found for: " << action;
    }
}

void SdkHelper::onReadyRead()
{
    if (!process)
        return;
    const QStringList lines = engineOutputLines(process);
    for (const QString& line : lines) {
        qDebug() << "[toskal]" << line;
        outputTail.append(line);
    }
    if (!lines.isEmpty())
        emit engineOutputChanged();
}

QStringList SdkHelper::engineOutputLines(QIODevice* output)
{
    // A zero byte is text like any other here: converting the whole piece
    // (not up to its first zero byte) keeps the rest of the line, and looking
    // at the bytes read (not at the converted text) keeps a piece that starts
    // with one from ending the drain with output left unread.
    QStringList lines;
    QByteArray piece = output->readLine();
    while (!piece.isEmpty()) {
        lines.append(QString::fromUtf8(piece.constData(), piece.size()));
        piece = output->readLine();
    }
    return lines;
}
