#include "enginesupervisor.h"

#include "commandchannel.h"
#include "enginestatus.h"
#include "platform/session.h"
#include "statuslistener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

namespace
{

const QString engineProgram = QStringLiteral("./toskal-main");

// The failure texts keep the translation context they have always had.
QString translated(const char* sentence)
{
    return QCoreApplication::translate("SdkHelper", sentence);
}

} // namespace

EngineSupervisor::EngineSupervisor(CommandChannel* commands, QObject* parent)
    : QObject(parent)
    , commands(commands)
{
}

EngineSupervisor::~EngineSupervisor()
{
    if (process) {
        // The engine's end is no longer of interest: no restart, no status.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

void EngineSupervisor::startToskal()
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
    connect(process, &QProcess::readyReadStandardOutput, this, &EngineSupervisor::onReadyRead);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &EngineSupervisor::onFinished);
    connect(process, &QProcess::errorOccurred, this, &EngineSupervisor::onErrorOccurred);
    connect(process, &QProcess::stateChanged, this, &EngineSupervisor::engineStateChanged);
    qDebug() << "starting" << engineProgram;
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->start(engineProgram, QStringList(), QIODevice::ReadWrite);
}

QString EngineSupervisor::enginePath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QFileInfo(engineProgram).fileName();
}

bool EngineSupervisor::isEngineRunning() const
{
    return process && process->state() != QProcess::NotRunning;
}

bool EngineSupervisor::isQuitting() const
{
    return quitting || platform::Session::terminationSignalled();
}

void EngineSupervisor::restartEngine()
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
    commands->resetLastAction();
    ends.clear();
    setFailure(QString(), QString(), false, false);
    // As after an engine end: the dead engine's file and code are gone, so
    // the new engine's first code reaches the scene even when it equals the
    // last one.
    StatusListener::instance()->resetForNewEngine();
    startToskal();
}

void EngineSupervisor::setFailure(const QString& text, const QString& shownText, bool isGivenUp,
                                  bool isNotStarted)
{
    failure = text;
    shownFailure = shownText;
    givenUp = isGivenUp;
    notStarted = isNotStarted;
    emit failureChanged();
}

void EngineSupervisor::onErrorOccurred(QProcess::ProcessError error)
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
        const char* sentence = QT_TRANSLATE_NOOP("SdkHelper", "The engine program %1 is missing.");
        text = QString::fromUtf8(sentence).arg(path);
        shownText = translated(sentence).arg(path);
    } else if (!program.isFile() || !program.isExecutable()) {
        const char* sentence = QT_TRANSLATE_NOOP("SdkHelper", "The engine program %1 is not executable.");
        text = QString::fromUtf8(sentence).arg(path);
        shownText = translated(sentence).arg(path);
    } else {
        const char* sentence =
            QT_TRANSLATE_NOOP("SdkHelper", "The engine program %1 could not be started: %2");
        text = QString::fromUtf8(sentence).arg(path, process->errorString());
        shownText = translated(sentence).arg(path, process->errorString());
    }
    qDebug().noquote() << "Engine could not be started:" << text;
    setFailure(text, shownText, false, true);
}

void EngineSupervisor::onFinished(int exitCode, QProcess::ExitStatus status)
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
    commands->sendAgainAfterEngineEnd();
    ++restartCount;
}

void EngineSupervisor::onReadyRead()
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

QStringList EngineSupervisor::engineOutputLines(QIODevice* output)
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
