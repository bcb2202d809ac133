#ifndef SDKHELPER_H
#define SDKHELPER_H

#include "enginecommands.h"
#include "engineoutputtail.h"

#include <QObject>
#include <QStringList>

class CommandChannel;
class EngineSupervisor;
class QIODevice;

// Supervises the engine process and sends commands to it through the command
// tool: the front of an EngineSupervisor and a CommandChannel, which do the
// work. A singleton whose parent is the main window controller.
class SdkHelper : public QObject
{
    Q_OBJECT
public:
    // The command codes (see enginecommands.h, where each command is
    // described); the scene names them as Command.X (see scenecontract.h).
    using Action = EngineCommand::Action;

    static SdkHelper* instance(QObject* parent = nullptr);
    ~SdkHelper() override;

    // The command tool's one-character argument for a command code; empty
    // when the code has none.
    static QString argumentFor(int action);

    void resetLastAction();
    // Whether a command of this code's kind waits or runs now: another one
    // given meanwhile is not sent (see CommandChannel).
    bool isCommandOnItsWay(int action) const;

    // Everything the engine has printed so far, as it is logged: one piece
    // per line (its line end kept), and a line not finished yet as a piece
    // of its own.
    static QStringList engineOutputLines(QIODevice* output);

    // Why the engine is down: empty while it is not given up and could be
    // started. In English for the log and the diagnostics, and in the user's
    // language for the window.
    QString failureText() const;
    QString shownFailureText() const;
    bool isGivenUp() const;
    bool couldNotStart() const;
    bool isEngineRunning() const;
    const EngineOutputTail& engineOutput() const;
    int currentRestartCount() const;
    int currentLastAction() const;
    // The engine program as it is started, with its full path.
    static QString enginePath();

    // The application is on its way out: an engine end from here on (a
    // signal to the whole process group ends the engine too) is neither
    // counted nor answered with a restart. Also in effect as soon as a
    // termination signal has reached the process.
    void beginQuitting();
    bool isQuitting() const;

signals:
    void statusChanged(int id);
    // The engine was given up, could not be started, or runs again.
    void failureChanged();
    // New engine output arrived.
    void engineOutputChanged();
    // The engine process started, ended or is starting: isEngineRunning()
    // may have changed.
    void engineStateChanged();

public slots:
    void startToskal();
    void trigger(SdkHelper::Action action);
    void trigger(int action);
    // Starts the engine again with a fresh restart count, as at start-up,
    // once it has been given up or could not be started. While an engine
    // runs it does nothing.
    void restartEngine();

private:
    explicit SdkHelper(QObject* parent);

    // The supervisor sends commands again through the channel; the channel's
    // runs reset the supervisor's count, so the channel goes first, once its
    // runs have ended.
    CommandChannel* const commands;
    EngineSupervisor* const supervisor;

    static SdkHelper* _instance;

    // The end-to-end suite inspects and presets the remembered command and
    // the count of engine ends, and waits for the command runs to end.
    friend class TestSdkHelper;
};

#endif // SDKHELPER_H
