#include "scenestate.h"

#include "enginestatus.h"

#include <QOperatingSystemVersion>
#include <QQuickItem>
#include <QQuickView>
#include <QVariant>

SceneState::SceneState(QQuickView* view)
    : view(view)
    , status(EngineStatus::Unknown)
{
}

void SceneState::showStartSettings(bool isTouch, const QString& versionText, bool autoStart, int cpuState)
{
    showPlatform();
    write("isTouch", isTouch);
    write("versionText", versionText);
    write("isAutoStart", autoStart);
    // Only the saved mode is set; the other one keeps the scene's default.
    if (cpuState == 2)
        write("isKeepACpuRunning", true);
    else if (cpuState == 1)
        write("isDisableCpuIdle", true);
}

void SceneState::showPlatform()
{
    // Compares as false on any other kind of system.
    write("isGreaterEqualsWin8", QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8);
}

void SceneState::showStatus(int id)
{
    if (!view->rootObject())
        return;
    // Remembered first: the scene's change notice already asks for it.
    status = id;
    write("status", id);
}

void SceneState::showLoading()
{
    write("isLoading", true);
}

void SceneState::showInput(bool isTouch)
{
    write("isTouch", isTouch);
}

void SceneState::showSceneShown(bool shown)
{
    write("sceneShown", shown);
}

void SceneState::showCalibrationPaused(bool paused)
{
    write("pauseCalib", paused);
}

void SceneState::showAutoStart(bool enabled)
{
    write("isAutoStart", enabled);
}

void SceneState::showProcessorMode(bool idleDisabled, bool keepingACpuRunning)
{
    write("isDisableCpuIdle", idleDisabled);
    write("isKeepACpuRunning", keepingACpuRunning);
}

void SceneState::showEngineFailure(bool cannotStart, const QString& failure, const QString& output)
{
    write("engineCannotStart", cannotStart);
    write("engineFailure", failure);
    write("engineOutput", output);
}

void SceneState::checkAspectRatio()
{
    if (QQuickItem* root = view->rootObject())
        QMetaObject::invokeMethod(root, "checkAspectRatio");
}

void SceneState::write(const char* name, const QVariant& value)
{
    if (QQuickItem* root = view->rootObject())
        root->setProperty(name, value);
}
