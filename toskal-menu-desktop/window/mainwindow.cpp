#include "mainwindow.h"

#include "afterfirstframe.h"
#include "enginestate.h"
#include "enginestatus.h"
#include "globalsettings.h"
#include "logrelay.h"
#include "messagehandler.h"
#include "mywidget.h"
#include "resolutionchangenotifier.h"
#include "resourceicon.h"
#include "scenecontract.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QExposeEvent>
#include <QIcon>
#include <QMenu>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <utility>

std::atomic<MainWindow*> mainWindow{nullptr};

namespace
{

// The processor-mode programs asked for during construction start after the
// window's first frame, or after this long if it shows no frame before.
constexpr int programStartLimitMs = 2000;

// How long a lost display's end waits for the exit's steps under way on the
// user interface thread.
constexpr int exitStepsWaitMs = 3000;

} // namespace

MainWindow::MainWindow(QString, QString exitText, QString versionText, bool startHidden)
    : QQuickView(static_cast<QWindow*>(nullptr))
    , logRelay(std::make_unique<LogRelay>())
    , scene(new SceneState(this))
    , menus(std::make_unique<ControllerMenus>(this))
    // The programs asked for while the window builds itself start once it
    // has shown.
    , processorModes(std::make_unique<ProcessorModes>([scene = scene](bool idleDisabled, bool keeping) {
        scene->showProcessorMode(idleDisabled, keeping);
    }))
{
    GS* settings = GS::instance();
    // From here on the message handler hands every line to the log window's relay.
    setLogRelay(logRelay.get());

    sdkHelper = SdkHelper::instance(this);
    state = new EngineState(sdkHelper, this);
    state->setTouch(settings->inputMode == 0);

    rootContext()->setContextProperty(QStringLiteral("sdk"), sdkHelper);
    rootContext()->setContextProperty(QStringLiteral("mainwindow"), this);
    rootContext()->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));

    SceneContract::registerTypes();
    SceneContract::provideState(engine(), state, scene);
    // The scene's text scale and screen size follow the screen the view is
    // on, from before its first layout.
    scene->followScreen(screen());
    connect(this, &QWindow::screenChanged, scene, &SceneState::followScreen);
    setSource(QUrl(QStringLiteral("qrc:/qml/main.qml")));

    QApplication::setWindowIcon(ResourceIcon::fromPng(QStringLiteral(":/qml/Toskal-V.png")));

    tray = std::make_unique<TrayPresence>(this);
    commands = std::make_unique<UserCommands>(sdkHelper, *state, *scene, *tray, *menus);
    diagnostics = std::make_unique<DiagnosticsSaver>(*state, *tray);
    QMenu* trayMenu = nullptr;
    if (!tray->isUnity()) {
        trayMenu = menus->makeTrayMenu(exitText);
        tray->showIcon(trayMenu);
    }

    commands->renewAutoStart();

    scene->showStartSettings(versionText, settings->autoStart, settings->cpuState);
    if (QQuickItem* root = rootObject()) {
        // A signal the scene declares exists only by its name.
        const QMetaObject* sceneMeta = root->metaObject();
        connect(root, sceneMeta->method(sceneMeta->indexOfSignal("windowClosing()")), this,
                staticMetaObject.method(staticMetaObject.indexOfSlot("onClosing()")));
    }

    window = std::make_unique<SceneWindow>(this, trayMenu, startHidden, *tray);
    window->fixSizeWithMenuBar(menus->makeMenuBar(window->widget()));
    connect(window->widget(), &MyWidget::closeWindow, this, &MainWindow::onClosing);
    connect(window->widget(), &MyWidget::shownStateChanged, this, &MainWindow::onWindowShownStateChanged);

    if (settings->pointerMode != 0) {
        qDebug() << "Multi pointer mode ";
        setPointerMode(false);
    } else {
        qDebug() << " single pointer mode ";
        setPointerMode(true);
    }

    setCpuState();

    connect(ResolutionChangeNotifier::instance(), &ResolutionChangeNotifier::resolutionChanged, this,
            &MainWindow::onResolutionChanged);
    window->waitForPanelIfHidden();

    // The engine's own reports reach the state already; from here on the
    // status file's too, and the window presents every report.
    state->follow(StatusListener::instance());
    connect(state, &EngineState::reported, this, &MainWindow::presentStatus);
    connect(sdkHelper, &SdkHelper::failureChanged, this, &MainWindow::onEngineFailureChanged);
    connect(sdkHelper, &SdkHelper::engineOutputChanged, this, &MainWindow::onEngineOutputChanged);
    onEngineFailureChanged();

    scene->showPlatform();
    state->setStatus(EngineStatus::StartingUp);
    showWhetherSceneIsSeen();

    AfterFirstFrame::run(this, programStartLimitMs,
                         [modes = processorModes.get()] { modes->resumeProgramStarts(); });
}

void MainWindow::exposeEvent(QExposeEvent* event)
{
    QQuickView::exposeEvent(event);
    showWhetherSceneIsSeen();
}

void MainWindow::onWindowShownStateChanged()
{
    window->followShownState();
    showWhetherSceneIsSeen();
}

void MainWindow::showWhetherSceneIsSeen()
{
    // Before the window exists nothing is decided yet. An embedded view
    // stays exposed while its top-level window is minimised on some
    // desktops: that window's state counts as well.
    if (!window)
        return;
    const QWidget* topLevel = window->widget();
    scene->showSceneShown(isExposed() && topLevel->isVisible() && !topLevel->isMinimized());
}

MainWindow::~MainWindow()
{
    MainWindow* self = this;
    mainWindow.compare_exchange_strong(self, nullptr);
    takeBackLogRelay(logRelay.get());
    logRelay.reset();
    qDebug() << "quiting mainwindow";
}

// Window, status and notifications

void MainWindow::exitApp()
{
    if (exitBegun.exchange(true)) {
        QCoreApplication::quit();
        return;
    }
    // From here on an engine end is no failure to answer.
    sdkHelper->beginQuitting();
    tray->hideIcon();
    enableProcessorIdleMode();
    processorModes->finishProgramStarts();
    window->beginQuitting();
    qDebug() << "Quit Toskal clicked";
    exitStepsDone = true;
    hide();
    // Whoever asked for a diagnostics archive is told how it ended first.
    diagnostics->endSaves([] { QCoreApplication::quit(); });
}

void MainWindow::endForLostDisplay()
{
    // Any thread, with the display gone: nothing here may touch a window.
    qDebug() << "The connection to the display is lost";
    if (exitBegun.exchange(true)) {
        // The exit is under way on the user interface thread, or done and
        // the application being taken down: its idle-mode program must have
        // been started before the process ends, but never twice. Where the
        // exit itself lost the display on its way (this is its thread), its
        // steps are not going to be done.
        const bool exitsThread = thread() == QThread::currentThread();
        QDeadlineTimer limit(exitsThread ? 0 : exitStepsWaitMs);
        while (!exitStepsDone && !limit.hasExpired())
            QThread::msleep(10);
        if (exitStepsDone) {
            processorModes->finishProgramStarts();
            return;
        }
    }
    window->beginQuitting();
    processorModes->restoreIdleModeWithoutDisplay();
    qDebug() << "Quit Toskal clicked";
    exitStepsDone = true;
}

void MainWindow::onStatusChanged(int id)
{
    // The state shows it and drops the pending command, then reports it here.
    state->report(id);
}

void MainWindow::presentStatus(int id)
{
    qDebug() << "status" << id;
    if (id == EngineStatus::CalibrationMissing || id == EngineStatus::NotCalibrated)
        showMessage(tr("Toskal not calibrated. Please Calibrate!"));
    // Brought up, not to the front: a report of the engine takes no focus.
    window->showForReport();
    const QString failure = failureNotice.tell(id);
    if (!failure.isEmpty())
        window->tellFailure(failure);
    emit statusShown(id);
}

void MainWindow::onTrayIconClicked(QSystemTrayIcon::ActivationReason reason)
{
    // A middle click (a status notifier item's secondary activation) opens
    // the window too: some trays offer no plain click.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
        showWindow();
}

void MainWindow::slotAppQuitting()
{
    std::fputs("quitting\n", stdout);
    hide();
}

void MainWindow::resetCalibration()
{
    // Shown as not calibrated at once, without waiting for the engine.
    if (commands->resetCalibration())
        onStatusChanged(EngineStatus::NotCalibrated);
}

void MainWindow::runCommand(int action)
{
    // The commands with a slot of their own prepare the scene or a file, or
    // tell the user (the reset shows its status at once); the rest go out
    // as they are.
    switch (action) {
    case EngineCommand::AutoCalibration:
        startAutoCalibration();
        return;
    case EngineCommand::ManualCalibration:
        startManualCalibration();
        return;
    case EngineCommand::ResetCalibration:
        resetCalibration();
        return;
    case EngineCommand::PauseResumeCalibration:
        pauseResumeCalibration();
        return;
    case EngineCommand::SinglePointerMode:
        singlePointerMode();
        return;
    case EngineCommand::MultiPointerMode:
        multiPointerMode();
        return;
    default:
        // A code without a command is logged by the channel, and not sent.
        commands->send(action);
    }
}

// Desktop resolution

void MainWindow::onResolutionChanged(int, int)
{
    // Brings the window back on the changed desktop.
    window->reshowIfVisible();
    scene->checkAspectRatio();
}

// Engine failures and diagnostics

void MainWindow::restartEngine()
{
    if (sdkHelper->isEngineRunning()) {
        sdkHelper->restartEngine(); // Says why it does nothing.
        return;
    }
    // Back to where start-up begins: "Starting up...", loading.
    state->setStatus(EngineStatus::StartingUp);
    emit statusShown(EngineStatus::StartingUp);
    sdkHelper->restartEngine();
}

void MainWindow::onEngineFailureChanged()
{
    // An engine that cannot be started sends no status: told of here, once.
    if (sdkHelper->couldNotStart() && !toldEngineNotStarted)
        window->tellFailure(sdkHelper->shownFailureText());
    toldEngineNotStarted = sdkHelper->couldNotStart();
    menus->enableRestartEngine(sdkHelper->isGivenUp() || sdkHelper->couldNotStart());
    scene->showEngineFailure(sdkHelper->couldNotStart(), sdkHelper->shownFailureText(),
                             sdkHelper->engineOutput().text());
}

void MainWindow::onEngineOutputChanged()
{
    // Only shown while the engine is down; read then.
    if (!sdkHelper->failureText().isEmpty())
        onEngineFailureChanged();
}

void MainWindow::saveDiagnostics()
{
    diagnostics->askAndSave(window->widget());
}

// Log window

void MainWindow::openLogWindow()
{
    logRelay->openLogWindow();
}

void MainWindow::appendText(QString text)
{
    logRelay->appendText(std::move(text));
}
