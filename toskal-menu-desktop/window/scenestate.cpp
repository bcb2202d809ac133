#include "scenestate.h"

#include <QOperatingSystemVersion>

namespace
{

// Sets field to value; true when that changed it.
template <typename T>
bool change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

SceneState::SceneState(QObject* parent)
    : QObject(parent)
{
}

void SceneState::showStartSettings(const QString& versionText, bool enabled, int cpuState)
{
    showPlatform();
    if (change(version, versionText))
        emit versionTextChanged();
    showAutoStart(enabled);
    // Only the saved mode is set; the other one keeps what it was.
    if (cpuState == 2)
        showProcessorMode(idleDisabled, true);
    else if (cpuState == 1)
        showProcessorMode(true, keepingACpuRunning);
}

void SceneState::showPlatform()
{
    // Compares as false on any other kind of system.
    showGreaterEqualsWin8(QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8);
}

void SceneState::showGreaterEqualsWin8(bool isWin8)
{
    if (change(win8, isWin8))
        emit greaterEqualsWin8Changed();
}

void SceneState::showCalibrationPaused(bool on)
{
    if (change(paused, on))
        emit calibrationPausedChanged();
}

void SceneState::showSceneShown(bool isShown)
{
    if (change(shown, isShown))
        emit sceneShownChanged();
}

void SceneState::showAutoStart(bool enabled)
{
    if (change(autoStart, enabled))
        emit autoStartChanged();
}

void SceneState::showProcessorMode(bool disabled, bool keeping)
{
    const bool idleChanged = change(idleDisabled, disabled);
    if (change(keepingACpuRunning, keeping) || idleChanged)
        emit processorModeChanged();
}

void SceneState::showEngineFailure(bool notStartable, const QString& why, const QString& lines)
{
    const bool cannotStartChanged = change(cannotStart, notStartable);
    const bool failureChanged = change(failure, why);
    if (change(output, lines) || failureChanged || cannotStartChanged)
        emit engineFailureChanged();
}
