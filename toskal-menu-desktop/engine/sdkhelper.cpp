/*
 * Joins the command channel and the engine supervisor behind one object. Calls are handed straight
 * to one of the two, and the supervisor's signals are passed on as this object's own, so users
 * need to know neither. The two also work on each other: the supervisor resends through the
 * channel, and the channel's sent handler resets the supervisor's restart count.
 */
#include "sdkhelper.h"

#include "commandchannel.h"
#include "enginesupervisor.h"

#include <QDebug>

SdkHelper* SdkHelper::_instance = nullptr;

SdkHelper* SdkHelper::instance(QObject* parent)
{
    // The parent matters only in the call that creates the object; later calls ignore it.
    if (!_instance)
        _instance = new SdkHelper(parent);
    return _instance;
}

SdkHelper::SdkHelper(QObject* parent)
    : QObject(parent)
    , commands(new CommandChannel(this))
    , supervisor(new EngineSupervisor(commands, this))
{
    EngineSupervisor* const engine = supervisor;
    // Runs on a command's worker thread, so it may only touch the restart count, which is atomic.
    commands->setSentHandler([engine] { engine->resetRestartCount(); });
    connect(supervisor, &EngineSupervisor::statusChanged, this, &SdkHelper::statusChanged);
    connect(supervisor, &EngineSupervisor::failureChanged, this, &SdkHelper::failureChanged);
    connect(supervisor, &EngineSupervisor::engineOutputChanged, this, &SdkHelper::engineOutputChanged);
    connect(supervisor, &EngineSupervisor::engineStateChanged, this, &SdkHelper::engineStateChanged);
}

SdkHelper::~SdkHelper()
{
    qDebug() << "delete sdk";
    // Deleting a child also takes it off its parent's list, so QObject's destructor does not
    // delete these two again.
    delete commands;
    delete supervisor;
    if (_instance == this)
        _instance = nullptr;
}

QString SdkHelper::argumentFor(int action)
{
    return EngineCommand::letterFor(action);
}

void SdkHelper::resetLastAction()
{
    commands->resetLastAction();
}

bool SdkHelper::isCommandOnItsWay(int action) const
{
    return commands->isOnItsWay(action);
}

QStringList SdkHelper::engineOutputLines(QIODevice* output)
{
    return EngineSupervisor::engineOutputLines(output);
}

QString SdkHelper::failureText() const
{
    return supervisor->failureText();
}

QString SdkHelper::shownFailureText() const
{
    return supervisor->shownFailureText();
}

bool SdkHelper::isGivenUp() const
{
    return supervisor->isGivenUp();
}

bool SdkHelper::couldNotStart() const
{
    return supervisor->couldNotStart();
}

bool SdkHelper::isEngineRunning() const
{
    return supervisor->isEngineRunning();
}

const EngineOutputTail& SdkHelper::engineOutput() const
{
    return supervisor->engineOutput();
}

// Engine ends that find the count at 0 to 5 lead to a restart and raise it by one; the seventh in
// a row finds 6 and gives up.
int SdkHelper::currentRestartCount() const
{
    return supervisor->currentRestartCount();
}

int SdkHelper::currentLastAction() const
{
    return commands->currentLastAction();
}

QString SdkHelper::enginePath()
{
    return EngineSupervisor::enginePath();
}

void SdkHelper::beginQuitting()
{
    supervisor->beginQuitting();
}

bool SdkHelper::isQuitting() const
{
    return supervisor->isQuitting();
}

void SdkHelper::startToskal()
{
    supervisor->startToskal();
}

void SdkHelper::trigger(SdkHelper::Action action)
{
    // The cast picks the int overload; without it this method would call itself forever.
    trigger(int(action));
}

void SdkHelper::trigger(int action)
{
    commands->trigger(action);
}

void SdkHelper::restartEngine()
{
    supervisor->restartEngine();
}
