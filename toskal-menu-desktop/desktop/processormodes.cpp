#include "processormodes.h"

#include "globalsettings.h"
#include "programstarter.h"
#include "workerthread.h"

#include <QDebug>

#include <utility>

ProcessorModes::ProcessorModes(std::function<void(bool, bool)> showMode)
    : showMode(std::move(showMode))
    , programStarter(std::make_unique<ProgramStarter>(true))
{
}

ProcessorModes::~ProcessorModes() = default;

void ProcessorModes::toggleProcessorIdleMode()
{
    GS* settings = GS::instance();
    const int state = settings->cpuState;
    if (state == 0 || state == 2)
        settings->cpuState = 1;
    else if (state == 1)
        settings->cpuState = 0;
    setCpuState();
    settings->saveUserSettings();
}

void ProcessorModes::toggleKeepACpuAwake()
{
    GS* settings = GS::instance();
    const int state = settings->cpuState;
    if (state == 0 || state == 1)
        settings->cpuState = 2;
    else if (state == 2)
        settings->cpuState = 0;
    setCpuState();
    settings->saveUserSettings();
}

void ProcessorModes::setCpuState()
{
    switch (GS::instance()->cpuState.load()) {
    case 1:
        qDebug() << " Disabled Processor idle state";
        disableProcessorIdleMode();
        break;
    case 2:
        qDebug() << " Keep a CPU running";
        keepACpuRunning();
        break;
    default:
        enableProcessorIdleMode();
        break;
    }
}

void ProcessorModes::disableProcessorIdleMode()
{
    showMode(true, false);
    programStarter->start(QStringLiteral("DisableCpuIdleMode.exe"));
}

void ProcessorModes::enableProcessorIdleMode()
{
    showMode(false, false);
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"));
}

void ProcessorModes::keepACpuRunning()
{
    showMode(false, true);
    // The core is kept busy once the program has been started, unless the
    // user has left this entry into stress mode by then.
    const int entry = ++stressEntry;
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"), this, [this, entry] {
        if (entry == stressEntry && GS::instance()->cpuState == 2)
            WorkerThread::doWork(this, SLOT(wasteCpu(int)), entry);
    });
}

void ProcessorModes::wasteCpu(int entry)
{
    qDebug() << "start wasting cpu now";
    // Keeps one core busy: every turn reads the shared values afresh. Left
    // and entered again before this loop saw the change, the mode has a new
    // entry, with a loop of its own.
    const std::atomic<std::int32_t>& state = GS::instance()->cpuState;
    while (state.load() == 2 && stressEntry.load() == entry) {
    }
    qDebug() << "not wasting cpu now";
}

void ProcessorModes::resumeProgramStarts()
{
    programStarter->resume();
}

void ProcessorModes::finishProgramStarts()
{
    // The process ends soon after: the program must have been started.
    if (!programStarter->waitForStarts())
        qDebug() << "gave up waiting for the processor-mode program to start";
}

void ProcessorModes::restoreIdleModeWithoutDisplay()
{
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"));
    programStarter->waitForStarts();
}
