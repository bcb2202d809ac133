#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "atomicfilewriter.h"
#include "controllermenus.h"
#include "diagnosticssaver.h"
#include "enginecommands.h"
#include "failurenotice.h"
#include "processormodes.h"
#include "scenestate.h"
#include "scenewindow.h"
#include "traypresence.h"
#include "usercommands.h"

#include <QQuickView>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class EngineState;
class LogRelay;
class SdkHelper;

// The one controller of the user interface: hosts the main scene, owns the
// window, the tray icon and their menus, forwards engine status codes to the
// scene and turns the user's requests into engine commands.
//
// This is the face that the scene (through "mainwindow"), the menus, the
// tray, the dock, the bus and start-up call, by name too. Each job is done by
// a class of its own behind it: SceneWindow (the window), EngineState (the
// engine's state, which the scene binds to), SceneState (what else the scene
// shows), TrayPresence (the tray icon
// and the notifications), ControllerMenus, UserCommands, ProcessorModes and
// DiagnosticsSaver. What ties them to the engine stays here: the status
// reports and the engine's restart and failures.
class MainWindow : public QQuickView
{
    Q_OBJECT
public:
    // The first argument is not used; exitText labels the tray menu's entry and
    // versionText is shown in the scene. Started hidden (by the login item),
    // the window stays out of sight until the user asks for it: only the
    // tray icon shows, or, without a tray, the minimised window.
    MainWindow(QString, QString exitText, QString versionText, bool startHidden = false);
    ~MainWindow() override;

    void show() { window->show(); }
    void hide() { window->hide(); }
    // Takes a finished log line for the log window; may be called from any
    // thread.
    void appendText(QString text);

    // The orderly exit's steps that need no display, for a process that
    // ends because its display is gone; may run on any thread. Where the
    // exit has begun already, only waits for its steps to be done.
    void endForLostDisplay();

    void setCpuState() { processorModes->setCpuState(); }
    void disableProcessorIdleMode() { processorModes->disableProcessorIdleMode(); }
    void enableProcessorIdleMode() { processorModes->enableProcessorIdleMode(); }
    void keepACpuRunning() { processorModes->keepACpuRunning(); }

public slots:
    void exitApp();
    void calibrateScanrail() { commands->send(EngineCommand::ScanrailCalibration); }
    void startAutoCalibration() { commands->startAutoCalibration(); }
    void startManualCalibration() { commands->startManualCalibration(); }
    void openSensorViewer() { commands->send(EngineCommand::SensorViewer); }
    void startParallaxCorrection() { commands->send(EngineCommand::ParallaxCorrection); }
    void onStatusChanged(int id);
    void onTrayIconClicked(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger);
    void slotAppQuitting();
    void resetCalibration();
    void pauseResumeCalibration() { commands->pauseResumeCalibration(); }
    void toggleAutoStart() { commands->toggleAutoStart(); }
    void showMessage(QString text) { tray->showMessage(text); }
    void hideMessage() { tray->hideMessage(); }
    void showWindow() { window->showAtUserRequest(); }
    void hideWindow() { hide(); }
    void openLogWindow();
    void onClosing() { window->closeToBackground(); }
    void singlePointerMode() { commands->singlePointerMode(); }
    void multiPointerMode() { commands->multiPointerMode(); }
    void setPointerMode(bool isSinglePointer) { commands->setPointerMode(isSinglePointer); }
    void offsetCorrection() { commands->send(EngineCommand::OffsetCorrection); }
    QString os() { return QStringLiteral("mac"); }
    void onResolutionChanged(int width = 0, int height = 0);
    void toggleProcessorIdleMode() { processorModes->toggleProcessorIdleMode(); }
    void toggleKeepACpuAwake() { processorModes->toggleKeepACpuAwake(); }
    // Starts the engine again after it was given up or could not be started.
    void restartEngine();
    // Asks where, then writes the diagnostics archive there.
    void saveDiagnostics();
    // Any command of the table (enginecommands.h) by its code, as the
    // slots above give it; how the scene and the bus give every command.
    void runCommand(int action);

public:
    // Writes the diagnostics archive, with this instance's state, to path on
    // a thread of its own; done gets an empty string on success, otherwise
    // what went wrong.
    void saveDiagnosticsTo(const QString& path, AtomicFileWriter::Existing existing,
                           std::function<void(const QString&)> done)
    {
        diagnostics->saveTo(path, existing, std::move(done));
    }

    // showWindow() for a request a launcher made and handed activation for
    // (another start, the desktop's activation, a notification's click):
    // the window comes to the front in the launcher's name.
    void showWindowFor(const platform::LaunchActivation& activation)
    {
        window->showAtLaunchersRequest(activation);
    }

    // Hands the activation the launcher gave this start to the compositor
    // with the first frame of the window (Wayland; the toolkit completes an
    // X11 launch itself).
    void completeLaunch(const platform::LaunchActivation& activation) { window->completeLaunch(activation); }

    // The engine's state and what else the scene shows, for the
    // application's other doors to them.
    EngineState* engineState() const { return state; }
    SceneState* sceneState() const { return scene; }

signals:
    // Every status the scene was given, repeats included, once it shows it.
    void statusShown(int id);

protected:
    // The view on screen or not (hidden, minimised, unmapped).
    void exposeEvent(QExposeEvent* event) override;

private slots:
    // Spins while stress mode stays in the entry it was started for.
    void wasteCpu(int entry) { processorModes->wasteCpu(entry); }
    void onEngineFailureChanged();
    void onEngineOutputChanged();
    // Follows what the window system did with the window.
    void onWindowShownStateChanged();

private:
    // Every status report, once the engine's state shows it.
    void presentStatus(int id);
    void showWhetherSceneIsSeen();
    SdkHelper* sdkHelper = nullptr;
    std::unique_ptr<LogRelay> logRelay;
    // Children of this object: they outlive the scene that binds to them.
    SceneState* const scene;
    EngineState* state = nullptr;
    std::unique_ptr<TrayPresence> tray;
    std::unique_ptr<ControllerMenus> menus;
    std::unique_ptr<SceneWindow> window;
    std::unique_ptr<UserCommands> commands;
    std::unique_ptr<ProcessorModes> processorModes;
    std::unique_ptr<DiagnosticsSaver> diagnostics;
    // What a hidden start tells of the engine's failures.
    FailureNotice failureNotice;
    bool toldEngineNotStarted = false;
    // The exit's steps are taken once, by exitApp or by the display's loss,
    // whichever comes first; the two may run on different threads.
    std::atomic<bool> exitBegun{false};
    std::atomic<bool> exitStepsDone{false};
};

// The one controller of the process, set by start-up once it exists; read by
// the log handler and the dock handlers on any thread.
extern std::atomic<MainWindow*> mainWindow;

#endif // MAINWINDOW_H
