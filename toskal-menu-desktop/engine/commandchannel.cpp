#include "commandchannel.h"

#include "enginecommands.h"
#include "enginestatus.h"
#include "statuslistener.h"
#include "testwaits.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace
{

const QString toolPath = QStringLiteral("./toskal-sdk");

} // namespace

CommandChannel::CommandChannel(QObject* parent, CommandTool tool)
    : QObject(parent)
    , tool(std::move(tool))
{
}

CommandChannel::~CommandChannel()
{
    // Command runs use this object on their own threads; let them end first.
    commandRuns.stopAndWait();
}

bool CommandChannel::runCommandTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(QCoreApplication::applicationDirPath());
    tool.start(toolPath, arguments, QIODevice::ReadWrite);
    const bool finished = tool.waitForFinished(TestWaits::ms("command-tool", 30000));
    qDebug() << "returned from " << toolPath << " : " << finished;
    if (!finished && tool.state() != QProcess::NotRunning) {
        tool.kill();
        // A tool stuck in the system may not end even now; its command
        // thread, and with it the end of the channel, must not wait for it
        // forever.
        if (!tool.waitForFinished(TestWaits::ms("killed-command-tool", 5000)))
            qDebug() << "gave up waiting for" << toolPath << "to end after it was killed";
    }
    return finished;
}

unsigned CommandChannel::kindBit(int action)
{
    // The engine flips its pause at every PauseResumeCalibration, so each
    // one the person gives must reach it: two that merged would leave the
    // engine paused while the window says resumed. Only the window sends it,
    // at the person's pace.
    if (action == EngineCommand::PauseResumeCalibration)
        return 0;
    constexpr int withoutArgument = 31;
    return 1u << (EngineCommand::letterFor(action).isEmpty() ? withoutArgument : action);
}

bool CommandChannel::isOnItsWay(int action) const
{
    return (onItsWay & kindBit(action)) != 0;
}

bool CommandChannel::trigger(int action)
{
    const unsigned bit = kindBit(action);
    if (onItsWay.fetch_or(bit) & bit) {
        qDebug() << "Already on its way, not sent again: action" << action;
        return false;
    }
    commandRuns.start(this, [this, action]() { processTrigger(action); });
    return true;
}

void CommandChannel::resetLastAction()
{
    lastAction = -1;
    lastActionRetries = 0;
}

void CommandChannel::sendAgainAfterEngineEnd()
{
    qDebug() << "lastAction: " << lastAction;
    if (lastAction == -1)
        return;
    if (++lastActionRetries > 3) {
        qDebug() << "Maximum retry exceeded, will not start the last action again";
        resetLastAction();
    } else {
        qDebug() << "Send last action again";
        trigger(int(lastAction));
    }
}

namespace
{

// Clears a command's kind when its run is left, however it is left.
class OnItsWayScope
{
public:
    OnItsWayScope(std::atomic<unsigned>& onItsWay, unsigned bit)
        : onItsWay(onItsWay)
        , bit(bit)
    {
    }
    ~OnItsWayScope() { onItsWay &= ~bit; }
    OnItsWayScope(const OnItsWayScope&) = delete;
    OnItsWayScope& operator=(const OnItsWayScope&) = delete;

private:
    std::atomic<unsigned>& onItsWay;
    const unsigned bit;
};

} // namespace

void CommandChannel::processTrigger(int action)
{
    PollingLoopScope scope(commandRuns);
    // Declared after the loop's scope, so cleared before the run counts as
    // returned.
    const OnItsWayScope kind(onItsWay, kindBit(action));
    StatusListener* listener = StatusListener::instance();
    qDebug() << "Action: " << action << " last: " << lastAction
             << " current toskal status = " << listener->currentStatus();

    while (!EngineStatus::canTakeCommands(listener->currentStatus()) && !commandRuns.stopRequested())
        commandRuns.sleep(100);

    const QString argument = EngineCommand::letterFor(action);
    if (commandRuns.stopRequested()) {
        // The channel is going away; the command is not sent.
    } else if (!argument.isEmpty()) {
        lastAction = action;
        const QStringList arguments{argument};
        if (tool(arguments)) {
            if (sentHandler)
                sentHandler();
            qDebug() << "Sdk successful for command: " << arguments;
            resetLastAction();
        }
    } else {
        qDebug() << "[SdKHelper] no argument found for: " << action;
    }
}
