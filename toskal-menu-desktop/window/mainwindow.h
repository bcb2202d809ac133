#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "atomicfilewriter.h"

#include <QQuickView>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>
#include <functional>
#include <memory>

class LinuxTrayIconManager;
class LogRelay;
class MyWidget;
class ProgramStarter;
class QAction;
class TrayIcon;
class QMenu;
class QMenuBar;
class SdkHelper;

// The one controller of the user interface: hosts the main scene, owns the
// window, the tray icon and their menus, forwards engine status codes to the
// scene and turns the user's requests into engine commands.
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

    void show();
    void hide();
    // Takes a finished log line for the log window; may be called from any
    // thread.
    void appendText(QString text);

    // The orderly exit's steps that need no display, for a process that
    // ends because its display is gone; may run on any thread.
    void endForLostDisplay();

    void setCpuState();
    void disableProcessorIdleMode();
    void enableProcessorIdleMode();
    void keepACpuRunning();

public slots:
    void exitApp();
    void calibrateScanrail();
    void startAutoCalibration();
    void startManualCalibration();
    void openSensorViewer();
    void startParallaxCorrection();
    void onStatusChanged(int id);
    void onTrayIconClicked(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger);
    void slotAppQuitting();
    void resetCalibration();
    void pauseResumeCalibration();
    void toggleAutoStart();
    void showMessage(QString text);
    void hideMessage();
    void showWindow();
    void hideWindow();
    void openLogWindow();
    void onClosing();
    void singlePointerMode();
    void multiPointerMode();
    void setPointerMode(bool isSinglePointer);
    void offsetCorrection();
    QString os();
    void onResolutionChanged(int width = 0, int height = 0);
    void toggleProcessorIdleMode();
    void toggleKeepACpuAwake();
    // Starts the engine again after it was given up or could not be started.
    void restartEngine();
    // Asks where, then writes the diagnostics archive there.
    void saveDiagnostics();

public:
    // Writes the diagnostics archive, with this instance's state, to path on
    // a thread of its own; done gets an empty string on success, otherwise
    // what went wrong.
    void saveDiagnosticsTo(const QString& path, AtomicFileWriter::Existing existing,
                           std::function<void(const QString&)> done);

signals:
    // Every status the scene was given, repeats included, once it shows it.
    void statusShown(int id);

private slots:
    // Spins while stress mode stays in the entry it was started for.
    void wasteCpu(int entry);
    void onEngineFailureChanged();
    void onEngineOutputChanged();
    // Follows what the window system did with the window.
    void onWindowShownStateChanged();

private:
    void createActions();
    void createMenus();
    // Whether a tray shows the icon now, so a hidden window can be found again.
    bool hasTray() const;
    // A hidden start without a tray yet: minimises the window unless a tray
    // turns up within remainingMs.
    void waitForPanel(int remainingMs);

    bool isUnity = false;
    bool isSinglePointerMode = false;
    SdkHelper* sdkHelper = nullptr;
    TrayIcon* trayIcon = nullptr;
    QMenu* trayIconMenu = nullptr;
    LinuxTrayIconManager* linuxTrayIconManager = nullptr;
    QString messageTitle;
    bool isCalibrationPaused = false;
    bool autoStartEnabled = false;
    bool backgroundMessageShown = false;
    std::atomic<bool> isQuitting{false};
    bool isWindowVisible = false;
    // Set by a hidden start until the user first asks for the window: the
    // engine's status reports do not bring it up before.
    bool keptHidden = false;
    MyWidget* windowWidget = nullptr;
    QAction* exitAct = nullptr;
    QAction* hideAct = nullptr;
    QAction* resetAct = nullptr;
    QAction* singleInputAct = nullptr;
    QAction* multiInputAct = nullptr;
    QAction* restartEngineAct = nullptr;
    QAction* saveDiagnosticsAct = nullptr;
    QAction* trayRestartEngineAct = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* calibrationMenu = nullptr;
    QMenu* inputMenu = nullptr;

    std::unique_ptr<LogRelay> logRelay;
    // The processor-mode programs are started off the user interface thread.
    std::unique_ptr<ProgramStarter> programStarter;
    // Counts the entries into stress mode. Its loop starts after a program
    // start, so an entry may have been left, and another begun, by then:
    // only the current entry's loop may spin.
    std::atomic<int> stressEntry{0};
};

// The one controller of the process, set by start-up once it exists; read by
// the log handler and the dock handlers on any thread.
extern std::atomic<MainWindow*> mainWindow;

#endif // MAINWINDOW_H
