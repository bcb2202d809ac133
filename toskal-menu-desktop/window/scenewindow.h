#ifndef SCENEWINDOW_H
#define SCENEWINDOW_H

#include "platform/launchactivation.h"

#include <QCoreApplication>

#include <atomic>

class MyWidget;
class QBoxLayout;
class QMenu;
class QMenuBar;
class QQuickView;
class TrayPresence;

// The top-level window around the scene and what the user sees of it: shown,
// hidden, closed to the background (hidden where a tray can bring it back,
// minimised where none can), and a hidden start that keeps it out of sight
// until the user first asks for it. The window owns the view, so the
// controller ends with it.
class SceneWindow
{
    // The notifications are the controller's texts, in its translation
    // context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // Holds view; also owns trayMenu (may be null), which it does not show.
    // Shown at once unless startHidden.
    SceneWindow(QQuickView* view, QMenu* trayMenu, bool startHidden, TrayPresence& tray);

    MyWidget* widget() const { return windowWidget; }

    // Lays the menu bar out in the window and fixes the window's size to the
    // result: the user cannot resize it. From then on the window follows the
    // scene's size, which changes with the desktop's text scaling, both
    // ways.
    void fixSizeWithMenuBar(QMenuBar* menuBar);
    // After a hidden start: waits a while for a tray to turn up, else
    // minimises the window so that it stays within reach.
    void waitForPanelIfHidden();

    void show();
    void hide();
    // Shown because the engine reported: not while a hidden start lasts, and
    // not brought to the front.
    void showForReport();
    // A failure the person must hear of: while a hidden start lasts, told in
    // a notification where a tray can bring the window up (a click on it
    // does), else the window comes up. Otherwise the report shows it.
    void tellFailure(const QString& text);
    // The user asked for the window: it comes up and to the front.
    void showAtUserRequest();
    // The same, for a request a launcher made (another start, the desktop's
    // activation, a click on a notification) and handed activation for: on
    // Wayland the compositor activates the window in the name of its token,
    // on X11 the window comes up with the launch's time and the launch is
    // completed. Without a way to use it, as showAtUserRequest().
    void showAtLaunchersRequest(const platform::LaunchActivation& activation);
    // This start's own launch: on Wayland its token goes to the compositor
    // with the window's first frame, which completes the launch (the
    // launcher's busy sign ends) and gives the new window the focus in the
    // launcher's name. Nothing for a hidden start.
    void completeLaunch(const platform::LaunchActivation& activation);
    void closeToBackground();
    // Shows a visible window again on a changed desktop.
    void reshowIfVisible();
    // Follows what the window system did with the window.
    void followShownState();

    // From here on close requests do nothing. Any thread.
    void beginQuitting() { quitting = true; }

private:
    void waitForPanel(int remainingMs);
    // After a token was handed to the compositor: a window still not active
    // a while later (a token the compositor refused) is shown anew.
    void showAnewUnlessActivated();
    // Once per change of the scene's size, after both of its sides changed.
    void scheduleFollowingTheScene();
    void followSceneSize();

    QQuickView* view;
    TrayPresence& tray;
    MyWidget* windowWidget;
    QBoxLayout* layout;
    QWidget* container;
    bool followScheduled = false;
    bool isWindowVisible;
    // Set by a hidden start until the user first asks for the window: the
    // engine's status reports do not bring it up before.
    bool keptHidden;
    // A hidden start still looking for a tray, and the failure to tell once
    // it knows whether there is one.
    bool waitingForPanel = false;
    QString pendingFailure;
    bool backgroundMessageShown = false;
    // How often the user has asked for the window.
    int userRequests = 0;
    std::atomic<bool> quitting{false};
};

#endif // SCENEWINDOW_H
