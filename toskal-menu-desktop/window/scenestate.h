#ifndef SCENESTATE_H
#define SCENESTATE_H

#include <QObject>
#include <QPointer>
#include <QString>

class QScreen;

// What the window tells the main scene beyond the engine's state (which is
// EngineState's): the settings it shows, the platform, whether the window can
// be seen and why the engine is down. The scene binds to it as the singleton
// SceneState of Toskal.Engine 1.0 (see scenecontract.h); nothing writes the
// scene's own properties. Only a real change of a value is signalled.
class SceneState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)
    Q_PROPERTY(bool autoStart READ isAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(bool disableCpuIdle READ isCpuIdleDisabled NOTIFY processorModeChanged)
    Q_PROPERTY(bool keepACpuRunning READ isKeepingACpuRunning NOTIFY processorModeChanged)
    // Whether the system is Windows 8 or later (never here).
    Q_PROPERTY(bool greaterEqualsWin8 READ isGreaterEqualsWin8 NOTIFY greaterEqualsWin8Changed)
    Q_PROPERTY(bool calibrationPaused READ isCalibrationPaused NOTIFY calibrationPausedChanged)
    // Whether the window can be seen: what only turns for the eye stops
    // while it cannot.
    Q_PROPERTY(bool sceneShown READ isSceneShown NOTIFY sceneShownChanged)
    // Why the engine is down (given up, or its program could not be
    // started), and its last output lines.
    Q_PROPERTY(bool engineCannotStart READ engineCannotStart NOTIFY engineFailureChanged)
    Q_PROPERTY(QString engineFailure READ engineFailure NOTIFY engineFailureChanged)
    Q_PROPERTY(QString engineOutput READ engineOutput NOTIFY engineFailureChanged)
    // The desktop's text scaling on the window's screen: its font resolution
    // over the usual 96 dpi, in quarter steps, never below 1.
    Q_PROPERTY(qreal textScale READ textScale NOTIFY textScaleChanged)
    // The size of the window's screen in device-independent pixels (0 without
    // one), for the aspect-ratio check.
    Q_PROPERTY(int screenWidth READ screenWidth NOTIFY screenSizeChanged)
    Q_PROPERTY(int screenHeight READ screenHeight NOTIFY screenSizeChanged)

public:
    explicit SceneState(QObject* parent = nullptr);

    QString versionText() const { return version; }
    bool isAutoStart() const { return autoStart; }
    bool isCpuIdleDisabled() const { return idleDisabled; }
    bool isKeepingACpuRunning() const { return keepingACpuRunning; }
    bool isGreaterEqualsWin8() const { return win8; }
    bool isCalibrationPaused() const { return paused; }
    bool isSceneShown() const { return shown; }
    bool engineCannotStart() const { return cannotStart; }
    QString engineFailure() const { return failure; }
    QString engineOutput() const { return output; }
    qreal textScale() const { return scale; }
    int screenWidth() const;
    int screenHeight() const;

public slots:
    // The values start-up takes from the settings and the program; of the
    // processor modes only the saved one is set.
    void showStartSettings(const QString& versionText, bool autoStart, int cpuState);
    // Asks the system whether it is Windows 8 or later.
    void showPlatform();
    void showGreaterEqualsWin8(bool isWin8);
    void showCalibrationPaused(bool paused);
    void showSceneShown(bool shown);
    void showAutoStart(bool enabled);
    void showProcessorMode(bool idleDisabled, bool keepingACpuRunning);
    void showEngineFailure(bool cannotStart, const QString& failure, const QString& output);
    // The screen the window is on; until told, and when it goes, the
    // primary one.
    void followScreen(QScreen* screen);
    // Asks the scene to check the desktop's aspect ratio.
    void checkAspectRatio() { emit aspectRatioCheckRequested(); }

signals:
    void versionTextChanged();
    void autoStartChanged();
    void processorModeChanged();
    void greaterEqualsWin8Changed();
    void calibrationPausedChanged();
    void sceneShownChanged();
    void engineFailureChanged();
    void aspectRatioCheckRequested();
    void textScaleChanged();
    void screenSizeChanged();

private:
    void showTextScale();

    QString version;
    // The scene's defaults before start-up tells.
    bool autoStart = true;
    bool idleDisabled = false;
    bool keepingACpuRunning = false;
    bool win8 = false;
    bool paused = false;
    bool shown = true;
    bool cannotStart = false;
    QString failure;
    QString output;
    QPointer<QScreen> screen;
    QMetaObject::Connection screenGone;
    QMetaObject::Connection dpiChanged;
    QMetaObject::Connection sizeChanged;
    qreal scale = 1;
};

#endif // SCENESTATE_H
