#include "commandchannel.h"

#include "enginestatus.h"
#include "sdkhelper.h"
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

void CommandChannel::trigger(int action)
{
    commandRuns.start(this, SLOT(processTrigger(int)), action);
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

void CommandChannel::processTrigger(int action)
{
    PollingLoopScope scope(commandRuns);
    StatusListener* listener = StatusListener::instance();
    qDebug() << "Action: " << action << " last: " << lastAction
             << " current toskal status = " << listener->currentStatus();

    while (!EngineStatus::canTakeCommands(listener->currentStatus()) && !commandRuns.stopRequested())
        commandRuns.sleep(100);

    const QString argument = SdkHelper::argumentFor(action);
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
