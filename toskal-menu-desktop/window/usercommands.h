#ifndef USERCOMMANDS_H
#define USERCOMMANDS_H

#include <QCoreApplication>

class ControllerMenus;
class EngineState;
class SceneState;
class SdkHelper;
class TrayPresence;

// The user's requests from the scene and the menus, turned into engine
// commands: calibrations, the sensor viewer, corrections, the reset, pause
// and resume, the pointer mode; and the choice to start at login. The
// outcome of a command reaches the user only as the engine's status.
class UserCommands
{
    // The notifications are the controller's texts, in its translation
    // context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    UserCommands(SdkHelper* engine, EngineState& engineState, SceneState& scene, TrayPresence& tray,
                 ControllerMenus& menus);

    // Sends a command as it is, unless the table leaves it out in the status
    // shown; returns whether it did. The commands below prepare the scene or
    // a file first, or tell the user.
    bool send(int action);

    void startAutoCalibration();
    // Starts without the cache of the last manual calibration.
    void startManualCalibration();
    // Sends the reset unless the engine is not connected or given up;
    // returns whether it did.
    bool resetCalibration();
    // The same command pauses and resumes; what was shown last decides.
    void pauseResumeCalibration();
    void singlePointerMode();
    void multiPointerMode();
    // The check marks of the menu entries; sends nothing.
    void setPointerMode(bool isSinglePointer);

    void toggleAutoStart();
    // With autostart on in the settings, registers the login item again.
    void renewAutoStart();

private:
    SdkHelper* engine;
    EngineState& engineState;
    SceneState& scene;
    TrayPresence& tray;
    ControllerMenus& menus;
    bool isCalibrationPaused = false;
    bool isSinglePointerMode = false;
    bool autoStartEnabled;
};

#endif // USERCOMMANDS_H
