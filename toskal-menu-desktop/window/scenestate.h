#ifndef SCENESTATE_H
#define SCENESTATE_H

#include <QString>

class QQuickView;
class QVariant;

// What the controller tells the main scene, written to its root's
// properties; no other code of the application writes them. The scene declares
// each property and reacts to changes of the value, so every write is made,
// repeats included.
//
// It remembers the status it gave the scene, so the controller never reads
// it back from the scene. While the view has no root (its scene did not
// load), the writes are dropped and nothing counts as shown.
class SceneState
{
public:
    explicit SceneState(QQuickView* view);

    // The values start-up takes from the settings and the program.
    void showStartSettings(bool isTouch, const QString& versionText, bool autoStart, int cpuState);
    // Whether the system is Windows 8 or later (never here).
    void showPlatform();

    void showStatus(int id);
    // The status last given to the scene; EngineStatus::Unknown before any.
    int shownStatus() const { return status; }

    // Busy until the scene's status changes.
    void showLoading();
    // An input chosen outside the scene (on the session bus), shown as the
    // scene's own choice would show it.
    void showInput(bool isTouch);
    void showCalibrationPaused(bool paused);
    // Whether the window can be seen: what only turns for the eye stops
    // while it cannot.
    void showSceneShown(bool shown);
    void showAutoStart(bool enabled);
    void showProcessorMode(bool idleDisabled, bool keepingACpuRunning);
    void showEngineFailure(bool cannotStart, const QString& failure, const QString& output);

    // The scene's own check of the desktop's aspect ratio.
    void checkAspectRatio();

private:
    void write(const char* name, const QVariant& value);

    QQuickView* view;
    int status;
};

#endif // SCENESTATE_H
