/*
 * Holds the values the main scene binds to and signals their changes. The show methods pass each
 * new value through change(), which stores it and reports whether to emit, so a slot that reads
 * the property already sees the new value. The screen's values come from elsewhere: followScreen()
 * attaches to one QScreen at a time, and its signals refresh the text scale and announce the size,
 * which is read from the screen on demand.
 */
#include "scenestate.h"

#include <QGuiApplication>
#include <QOperatingSystemVersion>
#include <QScreen>

#include <cmath>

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
    // Without a graphical application there is no screen to follow.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        followScreen(QGuiApplication::primaryScreen());
}

int SceneState::screenWidth() const
{
    return screen ? screen->size().width() : 0;
}

int SceneState::screenHeight() const
{
    return screen ? screen->size().height() : 0;
}

void SceneState::followScreen(QScreen* followed)
{
    // Null means the primary screen, which is how the handler for a vanished screen finds a
    // replacement. Without a graphical application it stays null.
    if (!followed && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        followed = QGuiApplication::primaryScreen();
    if (followed == screen)
        return;
    // Drops the former screen's connections, or its changes would keep signalling here. On the
    // first call the three are empty and this does nothing.
    for (const QMetaObject::Connection& connection : {screenGone, dpiChanged, sizeChanged})
        disconnect(connection);
    screen = followed;
    if (screen) {
        // The screen's own object goes when it is unplugged, before the
        // window is told of its new one.
        screenGone = connect(screen, &QObject::destroyed, this, [this] { followScreen(nullptr); });
        dpiChanged = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &SceneState::showTextScale);
        sizeChanged = connect(screen, &QScreen::geometryChanged, this, &SceneState::screenSizeChanged);
    }
    showTextScale();
    emit screenSizeChanged();
}

void SceneState::showTextScale()
{
    qreal following = 1;
    if (screen) {
        // Rounds to the nearest quarter: 110 dpi gives 4.58 quarters, rounded to 5, so 1.25. 72
        // dpi gives 3 quarters, or 0.75, which is raised to 1.
        const qreal quarters = screen->logicalDotsPerInch() / 96 * 4;
        following = std::max<qreal>(1, std::floor(quarters + 0.5) / 4);
    }
    if (change(scale, following))
        emit textScaleChanged();
}

// A cpuState other than 1 or 2 leaves both processor modes as they are.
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
    // Stored in a statement of its own, and the second change() stands first in the condition,
    // because || would skip a call on its right and lose that value. The two modes share one
    // signal, emitted once after both are stored.
    const bool idleChanged = change(idleDisabled, disabled);
    if (change(keepingACpuRunning, keeping) || idleChanged)
        emit processorModeChanged();
}

void SceneState::showEngineFailure(bool notStartable, const QString& why, const QString& lines)
{
    // All three fields are stored before the single signal, so the scene never reads a new reason
    // beside old output lines.
    const bool cannotStartChanged = change(cannotStart, notStartable);
    const bool failureChanged = change(failure, why);
    if (change(output, lines) || failureChanged || cannotStartChanged)
        emit engineFailureChanged();
}
