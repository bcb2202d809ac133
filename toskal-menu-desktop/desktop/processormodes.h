#ifndef PROCESSORMODES_H
#define PROCESSORMODES_H

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ProgramStarter;

// The processor modes of the settings' cpuState: 0 normal, 1 the idle states
// switched off (by the program "DisableCpuIdleMode.exe"), 2 one core kept busy
// by a spinning thread (after "EnableCpuIdleMode.exe"); any other value is
// applied like 0 and kept. The programs are started off the user interface
// thread, and only once resumeProgramStarts() is called.
class ProcessorModes : public QObject
{
    Q_OBJECT
public:
    // showMode tells the scene which mode is on, before its program starts.
    explicit ProcessorModes(std::function<void(bool idleDisabled, bool keepingACpuRunning)> showMode);
    ~ProcessorModes() override;

    // Switch a mode on, or off back to normal; switching one on switches the
    // other off. The new mode is applied and saved.
    void toggleProcessorIdleMode();
    void toggleKeepACpuAwake();

    // Applies the mode in the settings.
    void setCpuState();
    void disableProcessorIdleMode();
    void enableProcessorIdleMode();
    void keepACpuRunning();

    void resumeProgramStarts();
    // Waits a while until every program asked for has been started, as the
    // process is about to end.
    void finishProgramStarts();
    // Gives the processor its idle states back without showing it anywhere,
    // for a process that ends because its display is gone. Any thread.
    void restoreIdleModeWithoutDisplay();

public slots:
    // Spins while stress mode stays in the entry it was started for.
    void wasteCpu(int entry);

private:
    std::function<void(bool, bool)> showMode;
    // The programs asked for while the window builds itself start once it
    // has shown.
    std::unique_ptr<ProgramStarter> programStarter;
    // Counts the entries into stress mode. Its loop starts after a program
    // start, so an entry may have been left, and another begun, by then:
    // only the current entry's loop may spin.
    std::atomic<int> stressEntry{0};
};

#endif // PROCESSORMODES_H
