#ifndef ENGINESUPERVISOR_H
#define ENGINESUPERVISOR_H

#include "engineends.h"
#include "engineoutputtail.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <atomic>

class CommandChannel;

// Starts the engine as a child process, copies what it prints into the log,
// and starts it again whenever it ends, sending the pending command once more;
// after too many ends without a successful command it gives up.
class EngineSupervisor : public QObject
{
    Q_OBJECT
public:
    // commands sends the pending command again after an engine end.
    EngineSupervisor(CommandChannel* commands, QObject* parent);
    // Kills an engine that still runs.
    ~EngineSupervisor() override;

    // The engine program as it is started, with its full path.
    static QString enginePath();
    // Everything the engine has printed so far, as it is logged: one piece
    // per line (its line end kept), and a line not finished yet as a piece
    // of its own.
    static QStringList engineOutputLines(QIODevice* output);

    QString failureText() const { return failure; }
    QString shownFailureText() const { return shownFailure; }
    bool isGivenUp() const { return givenUp; }
    bool couldNotStart() const { return notStarted; }
    bool isEngineRunning() const;
    const EngineOutputTail& engineOutput() const { return outputTail; }
    int currentRestartCount() const { return restartCount; }
    // A command went through: the count of engine ends begins again. Any
    // thread.
    void resetRestartCount() { restartCount = 0; }

    void beginQuitting() { quitting = true; }
    bool isQuitting() const;

signals:
    void statusChanged(int id);
    void failureChanged();
    void engineOutputChanged();
    void engineStateChanged();

public slots:
    void startToskal();
    void restartEngine();

private slots:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onReadyRead();
    void onErrorOccurred(QProcess::ProcessError error);

private:
    void setFailure(const QString& text, const QString& shownText, bool isGivenUp, bool isNotStarted);

    CommandChannel* const commands;
    QProcess* process = nullptr;
    // Also written by command runs on their worker threads.
    std::atomic<int> restartCount{0};

    // GUI thread only.
    EngineOutputTail outputTail;
    EngineEnds ends;
    QString failure;
    QString shownFailure;
    bool givenUp = false;
    bool notStarted = false;
    bool quitting = false;

    // The suite presets the count of engine ends.
    friend class TestSdkHelper;
};

#endif // ENGINESUPERVISOR_H
