#ifndef COMMANDCHANNEL_H
#define COMMANDCHANNEL_H

#include "pollingloopcontrol.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>

// Hands commands to the engine through its command tool, one run of the tool
// per command, each on a worker thread of its own. A command waits until the
// engine can take commands; it is remembered from the moment its tool starts
// until a run succeeds, so that it can be sent again after an engine end.
//
// At most one command of each kind is on its way (waiting or running) at a
// time: one given while another of its kind is on its way is not sent again,
// so threads and tool runs stay bounded however many requests arrive.
class CommandChannel : public QObject
{
    Q_OBJECT
public:
    // Runs the command tool once with these arguments and tells whether it
    // ended in time. Called on the command's worker thread.
    using CommandTool = std::function<bool(const QStringList& arguments)>;
    // The real one: "./toskal-sdk" in the application's directory, given 30 s
    // and killed after that.
    static bool runCommandTool(const QStringList& arguments);

    explicit CommandChannel(QObject* parent, CommandTool tool = runCommandTool);
    // Waits for the command runs to end.
    ~CommandChannel() override;

    // In place of the one given at construction, before any command is sent.
    void setCommandTool(CommandTool replacement) { tool = std::move(replacement); }
    // Called on the command's worker thread after each successful run.
    void setSentHandler(std::function<void()> handler) { sentHandler = std::move(handler); }

    // Sends a command code on a worker thread of its own; returns at once.
    // False, and nothing sent, while a command of the same kind is on its
    // way.
    bool trigger(int action);
    // Whether a command of this code's kind waits or runs now.
    bool isOnItsWay(int action) const;
    // Forgets the remembered command.
    void resetLastAction();
    // After an engine end: the remembered command goes out again, three times
    // in a row at most, then it is forgotten.
    void sendAgainAfterEngineEnd();
    int currentLastAction() const { return lastAction; }
    // Commands given and not yet done.
    int runningCommands() { return commandRuns.runningLoops(); }

private slots:
    void processTrigger(int action);

private:
    // Each code with a tool argument is a kind of its own; the codes
    // without one share one kind. The pause toggle has none: it is never
    // merged.
    static unsigned kindBit(int action);

    CommandTool tool;
    std::function<void()> sentHandler;
    std::atomic<int> lastAction{-1};
    std::atomic<int> lastActionRetries{0};
    // One bit per kind on its way.
    std::atomic<unsigned> onItsWay{0};
    // The command runs on their worker threads: the destructor wakes those
    // waiting for the engine, tells them to give up, and waits for all.
    PollingLoopControl commandRuns;

    // The suites preset and inspect the remembered command.
    friend class TestSdkHelper;
    friend class TestCommandChannel;
};

#endif // COMMANDCHANNEL_H
