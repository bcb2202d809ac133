#include "scenewindow.h"

#include "afterfirstframe.h"
#include "embeddedviewexposer.h"
#include "embeddedviewfocus.h"
#include "mywidget.h"
#include "startupnotification.h"
#include "testwaits.h"
#include "tokenactivation.h"
#include "traypresence.h"
#include "windowactivation.h"

#include <QBoxLayout>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>
#include <QQuickItem>
#include <QQuickView>
#include <QSysInfo>
#include <QTimer>
#include <QtMath>

#include <utility>

namespace
{

// At login the panel often comes up after the programs of the session: a
// hidden start looks for a tray this long before it minimises the window
// for want of one.
constexpr int panelWaitMs = 5000;
constexpr int panelPollMs = 250;

// How long a compositor may take to activate a window in the name of a token
// before the token counts as refused.
constexpr int tokenActivationWaitMs = 1500;

// The token a Wayland compositor activates a window for. A launcher that
// knows only startup notification (GLib's, before 2.76) hands the
// compositor's token as the startup id.
QString waylandToken(const platform::LaunchActivation& activation)
{
    return activation.activationToken.isEmpty() ? activation.startupId : activation.activationToken;
}

// GNOME has no task bar: its minimised windows are found in the Activities
// overview.
bool onGnome()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .toUpper()
        .split(QLatin1Char(':'))
        .contains(QLatin1String("GNOME"));
}
// How long a window minimised once it has shown itself waits for its first
// frame.
constexpr int firstFrameLimitMs = 2000;

} // namespace

SceneWindow::SceneWindow(QQuickView* view, QMenu* trayMenu, bool startHidden, TrayPresence& tray)
    : view(view)
    , tray(tray)
{
    container = QWidget::createWindowContainer(view);
    container->setMinimumSize(view->size());
    windowWidget = new MyWidget();
    // The window owns the menus, including the ones it does not show, so they
    // end with it. A pop-up keeps its own window when it gets a parent.
    if (trayMenu)
        trayMenu->setParent(windowWidget, trayMenu->windowFlags());
    layout = new QBoxLayout(QBoxLayout::LeftToRight, windowWidget);
    layout->addWidget(container, 0, Qt::Alignment());
    windowWidget->setWindowTitle(QStringLiteral("Toskal - QV"));
    new EmbeddedViewExposer(windowWidget, view);
    new EmbeddedViewFocus(windowWidget, view);
    keptHidden = startHidden;
    isWindowVisible = !startHidden;
    if (!startHidden)
        windowWidget->show();
}

void SceneWindow::fixSizeWithMenuBar(QMenuBar* menuBar)
{
    layout->setMenuBar(menuBar);
    // Where the menu bar is part of the window (not the desktop's own), it
    // is shown and laid out now, so the size that is fixed includes it.
    menuBar->show();
    layout->activate();
    // A shown window has taken the size of its contents; a hidden one is
    // given it now.
    if (!windowWidget->isVisible())
        windowWidget->adjustSize();
    windowWidget->setFixedSize(windowWidget->size());

    if (QQuickItem* root = view->rootObject()) {
        QObject::connect(root, &QQuickItem::widthChanged, windowWidget,
                         [this] { scheduleFollowingTheScene(); });
        QObject::connect(root, &QQuickItem::heightChanged, windowWidget,
                         [this] { scheduleFollowingTheScene(); });
    }
}

void SceneWindow::scheduleFollowingTheScene()
{
    if (followScheduled)
        return;
    followScheduled = true;
    QTimer::singleShot(0, windowWidget, [this] {
        followScheduled = false;
        followSceneSize();
    });
}

void SceneWindow::followSceneSize()
{
    QQuickItem* root = view->rootObject();
    if (!root)
        return;
    const QSize scene(qCeil(root->width()), qCeil(root->height()));
    if (scene == container->minimumSize())
        return;
    qDebug().noquote() << QStringLiteral("The scene is %1x%2 now: the window follows")
                              .arg(scene.width())
                              .arg(scene.height());
    // The window's fixed size is what its layout asks for around the scene,
    // menu bar included (whose text scales too).
    container->setMinimumSize(scene);
    windowWidget->setMinimumSize(0, 0);
    windowWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->invalidate();
    layout->activate();
    windowWidget->setFixedSize(windowWidget->sizeHint());
}

void SceneWindow::waitForPanelIfHidden()
{
    if (keptHidden) {
        waitingForPanel = true;
        waitForPanel(TestWaits::ms("panel", panelWaitMs));
    }
}

void SceneWindow::waitForPanel(int remainingMs)
{
    // The user may have asked for the window meanwhile.
    if (!keptHidden) {
        waitingForPanel = false;
        return;
    }
    if (tray.hasTray()) {
        qDebug() << "Started hidden: the window stays in the tray";
        waitingForPanel = false;
        if (!pendingFailure.isEmpty())
            tellFailure(std::exchange(pendingFailure, QString()));
        return;
    }
    if (remainingMs > 0) {
        // The view ends with this window, and the wait with the view.
        QTimer::singleShot(panelPollMs, view,
                           [this, remainingMs] { waitForPanel(remainingMs - panelPollMs); });
        return;
    }
    waitingForPanel = false;
    if (!pendingFailure.isEmpty()) {
        tellFailure(std::exchange(pendingFailure, QString()));
        return;
    }
    // Without a tray the window must stay within reach: minimised.
    qDebug() << "Started hidden without a tray: the window starts minimised";
    if (!WindowActivation::comesBackOnlyAsANewWindow()) {
        windowWidget->showMinimized();
        return;
    }
    // A compositor ignores the minimising of a window it has not mapped yet:
    // it is minimised once it has shown itself.
    // Not if the user has asked for the window meanwhile.
    const int requestsBefore = userRequests;
    windowWidget->show();
    AfterFirstFrame::run(view, firstFrameLimitMs, [this, requestsBefore] {
        if (userRequests != requestsBefore)
            return;
        qDebug() << "The window is minimised now that it is shown";
        windowWidget->setWindowState(windowWidget->windowState() | Qt::WindowMinimized);
    });
}

void SceneWindow::tellFailure(const QString& text)
{
    if (!keptHidden)
        return;
    if (waitingForPanel) {
        pendingFailure = text;
        return;
    }
    if (tray.hasTray()) {
        // The text is in the person's language, and log lines stay English.
        qDebug() << "Started hidden: the failure is told in a notification";
        tray.showMessage(text);
        return;
    }
    // Nothing could bring a hidden window up: the window itself tells.
    qDebug() << "Started hidden without a tray: the window comes up for the failure";
    keptHidden = false;
    show();
}

void SceneWindow::show()
{
    isWindowVisible = true;
    // A window minimised for want of a tray comes back the same way.
    if (windowWidget->isMinimized())
        windowWidget->setWindowState(windowWidget->windowState() & ~Qt::WindowMinimized);
    windowWidget->show();
}

void SceneWindow::hide()
{
    isWindowVisible = false;
    windowWidget->hide();
}

void SceneWindow::showForReport()
{
    if (!keptHidden)
        show();
}

void SceneWindow::showAtUserRequest()
{
    keptHidden = false;
    ++userRequests;
    // Where the window can come to the front only as a new one (Wayland),
    // one that may be minimised or behind others is shown anew.
    if (WindowActivation::needsShowingAnew(windowWidget)) {
        qDebug() << "The window is shown anew to come to the front";
        hide();
    }
    show();
    // A minimised window stays mapped under some window managers, which take
    // it out of the minimised state only when it is activated.
    WindowActivation::bringToFront(windowWidget);
}

void SceneWindow::showAtLaunchersRequest(const platform::LaunchActivation& activation)
{
    const QString token = waylandToken(activation);
    if (!token.isEmpty() && TokenActivation::isOffered() && windowWidget->isVisible()) {
        keptHidden = false;
        ++userRequests;
        qDebug() << "The window is brought to the front with the desktop's activation token";
        show();
        TokenActivation::activate(windowWidget->windowHandle(), token);
        showAnewUnlessActivated();
        return;
    }
    if (!activation.startupId.isEmpty() && StartupNotification::isUsed()) {
        keptHidden = false;
        ++userRequests;
        qDebug() << "The window is brought to the front with the launch's startup notification";
        show();
        StartupNotification::bringToFront(windowWidget, activation.startupId);
        // The launcher's busy cursor ends.
        StartupNotification::complete(activation.startupId);
        return;
    }
    if (!token.isEmpty() && WindowActivation::comesBackOnlyAsANewWindow() && windowWidget->isVisible())
        qDebug() << "The compositor takes no activation token: the window comes up without it";
    showAtUserRequest();
}

void SceneWindow::completeLaunch(const platform::LaunchActivation& activation)
{
    const QString token = waylandToken(activation);
    if (token.isEmpty() || keptHidden || !WindowActivation::comesBackOnlyAsANewWindow())
        return;
    AfterFirstFrame::run(view, firstFrameLimitMs, [this, token] {
        if (TokenActivation::activate(windowWidget->windowHandle(), token))
            qDebug() << "The launch's activation token went to the compositor with the first window";
    });
}

void SceneWindow::showAnewUnlessActivated()
{
    const int requestsBefore = userRequests;
    QTimer::singleShot(
        TestWaits::ms("activation-token", tokenActivationWaitMs), view, [this, requestsBefore] {
            if (userRequests != requestsBefore || !windowWidget->isVisible() ||
                windowWidget->isActiveWindow())
                return;
            qDebug() << "The compositor did not take the activation token: the window is shown anew";
            hide();
            show();
        });
}

void SceneWindow::closeToBackground()
{
    if (quitting)
        return;
    // Hidden, a window could only come back through a tray: without one it
    // is minimised instead.
    const bool hasTray = tray.hasTray();
    if (hasTray) {
        hide();
    } else {
        qDebug() << "No tray: the window is minimised instead of hidden";
        isWindowVisible = false;
        windowWidget->showMinimized();
    }
    if (!backgroundMessageShown) {
        const QString productType = QSysInfo::productType();
        qDebug() << productType;
        // Older toolkits name the system "osx", newer ones "macos".
        const bool isMac = productType == QLatin1String("osx") || productType == QLatin1String("macos");
        if (hasTray)
            tray.showMessage(
                isMac ? tr("Running in background, you can open and quit the window from the menubar.")
                      : tr("Running in background, you can open and quit the window from the icon-tray."));
        else if (onGnome())
            tray.showMessage(tr("Running in background, you can open the window again from the Activities "
                                "overview or by starting Toskal again."));
        else
            tray.showMessage(
                tr("Running in background, you can open the window again from the task bar or by "
                   "starting Toskal again."));
    }
    backgroundMessageShown = true;
}

void SceneWindow::reshowIfVisible()
{
    if (isWindowVisible) {
        hide();
        show();
    }
}

void SceneWindow::followShownState()
{
    // The desktop changes the window too (the task bar restores or minimises
    // it): what the user sees decides.
    const bool seen = windowWidget->isVisible() && !windowWidget->isMinimized();
    isWindowVisible = seen;
    if (seen)
        keptHidden = false;
}
