#include "mainwindow.h"

#include "afterfirstframe.h"
#include "diagnostics.h"
#include "embeddedviewexposer.h"
#include "embeddedviewfocus.h"
#include "enginestatus.h"
#include "filedialogchoice.h"
#include "globalsettings.h"
#include "linuxtrayiconmanager.h"
#include "logrelay.h"
#include "macmanager.h"
#include "messagehandler.h"
#include "mywidget.h"
#include "programstarter.h"
#include "resolutionchangenotifier.h"
#include "scenecontract.h"
#include "sdkhelper.h"
#include "statuslistener.h"
#include "trayicon.h"
#include "windowactivation.h"
#include "workerthread.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QOperatingSystemVersion>
#include <QQmlContext>
#include <QQuickItem>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

std::atomic<MainWindow*> mainWindow{nullptr};

namespace
{

// The processor-mode programs asked for during construction start after the
// window's first frame, or after this long if it shows no frame before.
constexpr int programStartLimitMs = 2000;

// At login the panel often comes up after the programs of the session: a
// hidden start looks for a tray this long before it minimises the window
// for want of one.
constexpr int panelWaitMs = 5000;
constexpr int panelPollMs = 250;

bool isWindows8OrLater()
{
    // Compares as false on any other kind of system.
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
}

} // namespace

MainWindow::MainWindow(QString, QString exitText, QString versionText, bool startHidden)
    : QQuickView(static_cast<QWindow*>(nullptr))
    , logRelay(std::make_unique<LogRelay>())
    // The programs asked for while the window builds itself start once it
    // has shown.
    , programStarter(std::make_unique<ProgramStarter>(true))
{
    GS* settings = GS::instance();
    isCalibrationPaused = false;
    backgroundMessageShown = false;
    isQuitting = false;
    autoStartEnabled = settings->autoStart;
    // From here on the message handler hands every line to the log window's relay.
    setLogRelay(logRelay.get());

    sdkHelper = SdkHelper::instance(this);

    rootContext()->setContextProperty(QStringLiteral("sdk"), sdkHelper);
    rootContext()->setContextProperty(QStringLiteral("mainwindow"), this);
    rootContext()->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));

    SceneContract::registerTypes();
    setSource(QUrl(QStringLiteral("qrc:/qml/main.qml")));

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qml/Toskal-V.png")));

    messageTitle = QStringLiteral("Toskal");
    // The desktop's notification service: reached with or without a tray.
    linuxTrayIconManager = new LinuxTrayIconManager();
    linuxTrayIconManager->setParent(this);
    connect(linuxTrayIconManager, SIGNAL(trayIconClicked()), this, SLOT(showWindow()));
    connect(linuxTrayIconManager, SIGNAL(trayIconQuit()), this, SLOT(exitApp()));

    isUnity = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower() == QLatin1String("unity");

    if (!isUnity) {
        trayIconMenu = new QMenu();
        // Some trays open the menu on a plain click and offer no other way
        // to the window.
        auto* trayOpenAction = new QAction(tr("Open Toskal"), this);
        connect(trayOpenAction, SIGNAL(triggered()), this, SLOT(showWindow()));
        trayIconMenu->addAction(trayOpenAction);
        trayIconMenu->addSeparator();
        trayRestartEngineAct = new QAction(tr("Restart Engine"), this);
        connect(trayRestartEngineAct, SIGNAL(triggered()), this, SLOT(restartEngine()));
        trayIconMenu->addAction(trayRestartEngineAct);
        auto* trayDiagnosticsAction = new QAction(tr("Save Diagnostics..."), this);
        connect(trayDiagnosticsAction, SIGNAL(triggered()), this, SLOT(saveDiagnostics()));
        trayIconMenu->addAction(trayDiagnosticsAction);
        trayIconMenu->addSeparator();
        auto* trayExitAction = new QAction(exitText, this);
        connect(trayExitAction, SIGNAL(triggered()), this, SLOT(exitApp()));
        trayIconMenu->addAction(trayExitAction);

        trayIcon =
            new TrayIcon(QIcon(QStringLiteral(":/qml/Quillmark.png")), messageTitle, trayIconMenu, this);
        trayIcon->show();

        connect(trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
                SLOT(onTrayIconClicked(QSystemTrayIcon::ActivationReason)));
        connect(trayIcon, SIGNAL(messageClicked()), this, SLOT(showWindow()));
    }

    if (settings->autoStart) {
        qDebug() << "Autostart is enabled";
        // The toggle turns it back on, so the login item is registered again.
        autoStartEnabled = false;
        toggleAutoStart();
    }

    if (QQuickItem* root = rootObject()) {
        root->setProperty("isGreaterEqualsWin8", isWindows8OrLater());
        root->setProperty("isTouch", settings->inputMode == 0);
        root->setProperty("versionText", versionText);
        root->setProperty("isAutoStart", settings->autoStart);
        if (settings->cpuState == 2)
            root->setProperty("isKeepACpuRunning", true);
        else if (settings->cpuState == 1)
            root->setProperty("isDisableCpuIdle", true);
        connect(root, SIGNAL(windowClosing()), this, SLOT(onClosing()));
    }

    QWidget* container = QWidget::createWindowContainer(this);
    container->setMinimumSize(size());
    windowWidget = new MyWidget();
    // The window owns the menus, including the ones it does not show, so they
    // end with it. A pop-up keeps its own window when it gets a parent.
    if (trayIconMenu)
        trayIconMenu->setParent(windowWidget, trayIconMenu->windowFlags());
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, windowWidget);
    layout->addWidget(container, 0, Qt::Alignment());
    windowWidget->setWindowTitle(QStringLiteral("Toskal - QV"));
    new EmbeddedViewExposer(windowWidget, this);
    new EmbeddedViewFocus(windowWidget, this);
    keptHidden = startHidden;
    if (!startHidden)
        windowWidget->show();

    createActions();
    menuBar = new QMenuBar(nullptr);
    createMenus();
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

    connect(windowWidget, SIGNAL(closeWindow(QCloseEvent*)), this, SLOT(onClosing()));
    connect(windowWidget, SIGNAL(shownStateChanged()), this, SLOT(onWindowShownStateChanged()));

    if (settings->pointerMode != 0) {
        qDebug() << "Multi pointer mode ";
        setPointerMode(false);
    } else {
        qDebug() << " single pointer mode ";
        setPointerMode(true);
    }

    setCpuState();

    connect(ResolutionChangeNotifier::instance(), SIGNAL(resolutionChanged(int, int)), this,
            SLOT(onResolutionChanged(int, int)));
    isWindowVisible = !startHidden;
    if (startHidden)
        waitForPanel(panelWaitMs);

    connect(StatusListener::instance(), SIGNAL(statusChanged(int)), this, SLOT(onStatusChanged(int)));
    connect(sdkHelper, SIGNAL(statusChanged(int)), this, SLOT(onStatusChanged(int)));
    connect(sdkHelper, SIGNAL(failureChanged()), this, SLOT(onEngineFailureChanged()));
    connect(sdkHelper, SIGNAL(engineOutputChanged()), this, SLOT(onEngineOutputChanged()));
    onEngineFailureChanged();

    if (QQuickItem* root = rootObject()) {
        root->setProperty("isGreaterEqualsWin8", isWindows8OrLater());
        root->setProperty("status", EngineStatus::StartingUp);
    }

    AfterFirstFrame::run(this, programStartLimitMs, [starter = programStarter.get()] { starter->resume(); });
}

MainWindow::~MainWindow()
{
    MainWindow* self = this;
    mainWindow.compare_exchange_strong(self, nullptr);
    takeBackLogRelay(logRelay.get());
    logRelay.reset();
    qDebug() << "quiting mainwindow";
}

void MainWindow::createActions()
{
    exitAct = new QAction(tr("&Exit"), windowWidget);
    connect(exitAct, SIGNAL(triggered()), this, SLOT(exitApp()));

    hideAct = new QAction(tr("&Hide"), windowWidget);
    connect(hideAct, SIGNAL(triggered()), this, SLOT(onClosing()));

    resetAct = new QAction(tr("&Reset"), windowWidget);
    connect(resetAct, SIGNAL(triggered()), this, SLOT(resetCalibration()));

    singleInputAct = new QAction(tr("&Single Input"), windowWidget);
    singleInputAct->setCheckable(true);
    connect(singleInputAct, SIGNAL(triggered()), this, SLOT(singlePointerMode()));

    restartEngineAct = new QAction(tr("Restart Engine"), windowWidget);
    connect(restartEngineAct, SIGNAL(triggered()), this, SLOT(restartEngine()));

    saveDiagnosticsAct = new QAction(tr("Save Diagnostics..."), windowWidget);
    connect(saveDiagnosticsAct, SIGNAL(triggered()), this, SLOT(saveDiagnostics()));

    multiInputAct = new QAction(tr("&Multi Input"), windowWidget);
    multiInputAct->setCheckable(true);
    connect(multiInputAct, SIGNAL(triggered()), this, SLOT(multiPointerMode()));
}

void MainWindow::createMenus()
{
    fileMenu = new QMenu(tr("File"), windowWidget);
    fileMenu->addAction(hideAct);
    fileMenu->addAction(saveDiagnosticsAct);
    fileMenu->addAction(exitAct);
    menuBar->addMenu(fileMenu);

    calibrationMenu = new QMenu(tr("Calibration"), windowWidget);
    calibrationMenu->addAction(resetAct);
    calibrationMenu->addAction(restartEngineAct);
    menuBar->addMenu(calibrationMenu);

    // Built and kept in step with the pointer mode, but offered nowhere.
    inputMenu = new QMenu(tr("Input"), windowWidget);
    inputMenu->addAction(singleInputAct);
    inputMenu->addAction(multiInputAct);
}

// Window, status and notifications

void MainWindow::exitApp()
{
    // From here on an engine end is no failure to answer.
    sdkHelper->beginQuitting();
    if (trayIcon)
        trayIcon->hide();
    enableProcessorIdleMode();
    // The process ends soon after: the program must have been started.
    if (!programStarter->waitForStarts())
        qDebug() << "gave up waiting for the processor-mode program to start";
    isQuitting = true;
    qDebug() << "Quit Toskal clicked";
    hide();
    QCoreApplication::quit();
}

void MainWindow::endForLostDisplay()
{
    // Any thread, with the display gone: nothing here may touch a window.
    qDebug() << "The connection to the display is lost";
    isQuitting = true;
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"));
    programStarter->waitForStarts();
    qDebug() << "Quit Toskal clicked";
}

void MainWindow::onStatusChanged(int id)
{
    qDebug() << "status" << id;
    if (id == EngineStatus::CalibrationMissing || id == EngineStatus::NotCalibrated)
        showMessage(tr("Toskal not calibrated. Please Calibrate!"));
    if (QQuickItem* root = rootObject())
        root->setProperty("status", id);
    // Brought up, not to the front: a report of the engine takes no focus.
    if (!keptHidden)
        show();
    sdkHelper->resetLastAction();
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

void MainWindow::showMessage(QString text)
{
    // The desktop's notification service where it has one; otherwise the
    // balloon of a tray that draws its own.
    if (linuxTrayIconManager && linuxTrayIconManager->canNotify()) {
        QByteArray title = messageTitle.toUtf8();
        QByteArray body = text.toUtf8();
        linuxTrayIconManager->createNotification(title.data(), body.data());
    } else if (!isUnity && trayIcon) {
        trayIcon->showBalloon(messageTitle, text, 5000);
    }
}

void MainWindow::hideMessage()
{
    if (!isUnity && trayIcon) {
        trayIcon->hide();
        trayIcon->show();
    }
}

bool MainWindow::hasTray() const
{
    return !isUnity && trayIcon && trayIcon->isInTray();
}

void MainWindow::waitForPanel(int remainingMs)
{
    // The user may have asked for the window meanwhile.
    if (!keptHidden)
        return;
    if (hasTray()) {
        qDebug() << "Started hidden: the window stays in the tray";
        return;
    }
    if (remainingMs > 0) {
        QTimer::singleShot(panelPollMs, this,
                           [this, remainingMs] { waitForPanel(remainingMs - panelPollMs); });
        return;
    }
    // Without a tray the window must stay within reach: minimised.
    qDebug() << "Started hidden without a tray: the window starts minimised";
    windowWidget->showMinimized();
}

void MainWindow::onWindowShownStateChanged()
{
    // The desktop changes the window too (the task bar restores or minimises
    // it): what the user sees decides.
    const bool seen = windowWidget->isVisible() && !windowWidget->isMinimized();
    isWindowVisible = seen;
    if (seen)
        keptHidden = false;
}

void MainWindow::showWindow()
{
    keptHidden = false;
    show();
    // The user asked for the window: it comes to the front. A minimised
    // window stays mapped under some window managers, which take it out of
    // the minimised state only when it is activated.
    WindowActivation::bringToFront(windowWidget);
}

void MainWindow::hideWindow()
{
    hide();
}

void MainWindow::show()
{
    isWindowVisible = true;
    // A window minimised for want of a tray comes back the same way.
    if (windowWidget->isMinimized())
        windowWidget->setWindowState(windowWidget->windowState() & ~Qt::WindowMinimized);
    windowWidget->show();
}

void MainWindow::hide()
{
    isWindowVisible = false;
    windowWidget->hide();
}

void MainWindow::onClosing()
{
    if (isQuitting)
        return;
    // Hidden, a window could only come back through a tray: without one it
    // is minimised instead.
    const bool tray = hasTray();
    if (tray) {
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
        if (tray)
            showMessage(
                isMac ? tr("Running in background, you can open and quit the window from the menubar.")
                      : tr("Running in background, you can open and quit the window from the icon-tray."));
        else
            showMessage(tr("Running in background, you can open the window again from the task bar or by "
                           "starting Toskal again."));
    }
    backgroundMessageShown = true;
}

void MainWindow::setPointerMode(bool isSinglePointer)
{
    isSinglePointerMode = isSinglePointer;
    singleInputAct->setChecked(isSinglePointer);
    multiInputAct->setChecked(!isSinglePointer);
}

QString MainWindow::os()
{
    return QStringLiteral("mac");
}

// User commands

void MainWindow::startAutoCalibration()
{
    if (QQuickItem* root = rootObject())
        root->setProperty("isLoading", true);
    sdkHelper->trigger(SdkHelper::AutoCalibration);
}

void MainWindow::startManualCalibration()
{
    QFile::remove(QString::fromStdString(GS::instance()->mcCachePath));
    if (QQuickItem* root = rootObject())
        root->setProperty("isLoading", true);
    sdkHelper->trigger(SdkHelper::ManualCalibration);
}

void MainWindow::openSensorViewer()
{
    sdkHelper->trigger(SdkHelper::SensorViewer);
}

void MainWindow::startParallaxCorrection()
{
    sdkHelper->trigger(SdkHelper::ParallaxCorrection);
}

void MainWindow::calibrateScanrail()
{
    sdkHelper->trigger(SdkHelper::ScanrailCalibration);
}

void MainWindow::offsetCorrection()
{
    sdkHelper->trigger(SdkHelper::OffsetCorrection);
}

void MainWindow::resetCalibration()
{
    QQuickItem* root = rootObject();
    const int status = root ? root->property("status").toInt() : EngineStatus::Unknown;
    if (status == EngineStatus::NotConnected || status == EngineStatus::GaveUp)
        return;
    sdkHelper->trigger(SdkHelper::ResetCalibration);
    onStatusChanged(EngineStatus::NotCalibrated);
}

void MainWindow::pauseResumeCalibration()
{
    qDebug() << "pause resume";
    isCalibrationPaused = !isCalibrationPaused;
    if (QQuickItem* root = rootObject())
        root->setProperty("pauseCalib", isCalibrationPaused);
    sdkHelper->trigger(SdkHelper::PauseResumeCalibration);
    showMessage(isCalibrationPaused ? tr("Calibration is paused! Mouse/Touch will not work")
                                    : tr("Calibration resumed"));
}

void MainWindow::singlePointerMode()
{
    isSinglePointerMode = true;
    setPointerMode(true);
    showMessage(tr("Single Input(Mouse) mode is active"));
    sdkHelper->trigger(SdkHelper::SinglePointerMode);
}

void MainWindow::multiPointerMode()
{
    isSinglePointerMode = false;
    showMessage(tr("Multi Input (Touch) mode is active"));
    setPointerMode(false);
    sdkHelper->trigger(SdkHelper::MultiPointerMode);
}

// Desktop resolution

void MainWindow::onResolutionChanged(int, int)
{
    if (isWindowVisible) {
        // Brings the window back on the changed desktop.
        hide();
        show();
    }
    if (QQuickItem* root = rootObject())
        QMetaObject::invokeMethod(root, "checkAspectRatio");
}

// Autostart

void MainWindow::toggleAutoStart()
{
    qDebug() << "auto Start clicked";
    autoStartEnabled = !autoStartEnabled;
    if (QQuickItem* root = rootObject())
        root->setProperty("isAutoStart", autoStartEnabled);
    MacManager::runOnStartup(autoStartEnabled);
    GS* settings = GS::instance();
    settings->autoStart = autoStartEnabled;
    settings->saveUserSettings();
}

// Processor modes

void MainWindow::toggleProcessorIdleMode()
{
    GS* settings = GS::instance();
    const int state = settings->cpuState;
    if (state == 0 || state == 2)
        settings->cpuState = 1;
    else if (state == 1)
        settings->cpuState = 0;
    setCpuState();
    settings->saveUserSettings();
}

void MainWindow::toggleKeepACpuAwake()
{
    GS* settings = GS::instance();
    const int state = settings->cpuState;
    if (state == 0 || state == 1)
        settings->cpuState = 2;
    else if (state == 2)
        settings->cpuState = 0;
    setCpuState();
    settings->saveUserSettings();
}

void MainWindow::setCpuState()
{
    switch (GS::instance()->cpuState.load()) {
    case 1:
        qDebug() << " Disabled Processor idle state";
        disableProcessorIdleMode();
        break;
    case 2:
        qDebug() << " Keep a CPU running";
        keepACpuRunning();
        break;
    default:
        enableProcessorIdleMode();
        break;
    }
}

void MainWindow::disableProcessorIdleMode()
{
    if (QQuickItem* root = rootObject()) {
        root->setProperty("isDisableCpuIdle", true);
        root->setProperty("isKeepACpuRunning", false);
    }
    programStarter->start(QStringLiteral("DisableCpuIdleMode.exe"));
}

void MainWindow::enableProcessorIdleMode()
{
    if (QQuickItem* root = rootObject()) {
        root->setProperty("isDisableCpuIdle", false);
        root->setProperty("isKeepACpuRunning", false);
    }
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"));
}

void MainWindow::keepACpuRunning()
{
    if (QQuickItem* root = rootObject()) {
        root->setProperty("isDisableCpuIdle", false);
        root->setProperty("isKeepACpuRunning", true);
    }
    // The core is kept busy once the program has been started, unless the
    // user has left this entry into stress mode by then.
    const int entry = ++stressEntry;
    programStarter->start(QStringLiteral("EnableCpuIdleMode.exe"), this, [this, entry] {
        if (entry == stressEntry && GS::instance()->cpuState == 2)
            WorkerThread::doWork(this, SLOT(wasteCpu(int)), entry);
    });
}

void MainWindow::wasteCpu(int entry)
{
    qDebug() << "start wasting cpu now";
    // Keeps one core busy: every turn reads the shared values afresh. Left
    // and entered again before this loop saw the change, the mode has a new
    // entry, with a loop of its own.
    const std::atomic<std::int32_t>& state = GS::instance()->cpuState;
    while (state.load() == 2 && stressEntry.load() == entry) {
    }
    qDebug() << "not wasting cpu now";
}

// Engine failures and diagnostics

void MainWindow::restartEngine()
{
    if (sdkHelper->isEngineRunning()) {
        sdkHelper->restartEngine(); // Says why it does nothing.
        return;
    }
    // Back to where start-up begins: "Starting up...", loading.
    if (QQuickItem* root = rootObject())
        root->setProperty("status", EngineStatus::StartingUp);
    emit statusShown(EngineStatus::StartingUp);
    sdkHelper->restartEngine();
}

void MainWindow::onEngineFailureChanged()
{
    const bool restartable = sdkHelper->isGivenUp() || sdkHelper->couldNotStart();
    for (QAction* action : {restartEngineAct, trayRestartEngineAct}) {
        if (action)
            action->setEnabled(restartable);
    }
    if (QQuickItem* root = rootObject()) {
        root->setProperty("engineCannotStart", sdkHelper->couldNotStart());
        root->setProperty("engineFailure", sdkHelper->shownFailureText());
        root->setProperty("engineOutput", sdkHelper->engineOutput().text());
    }
}

void MainWindow::onEngineOutputChanged()
{
    // Only shown while the engine is down; read then.
    if (!sdkHelper->failureText().isEmpty())
        onEngineFailureChanged();
}

void MainWindow::saveDiagnostics()
{
    // The dialog asks before it replaces a file.
    const QString path = QFileDialog::getSaveFileName(
        windowWidget, tr("Save Diagnostics"), Diagnostics::defaultPath(),
        tr("Compressed archives (*.tar.gz)"), nullptr, FileDialogChoice::options());
    if (path.isEmpty())
        return;
    saveDiagnosticsTo(path, AtomicFileWriter::Existing::Replace, [this, path](const QString& problem) {
        showMessage(problem.isEmpty() ? tr("Diagnostics saved to %1").arg(path)
                                      : tr("Diagnostics not saved: %1").arg(problem));
    });
}

void MainWindow::saveDiagnosticsTo(const QString& path, AtomicFileWriter::Existing existing,
                                   std::function<void(const QString&)> done)
{
    QQuickItem* root = rootObject();
    const int shownStatus = root ? root->property("status").toInt() : EngineStatus::Unknown;
    // Collected and written off the user interface thread: the window keeps
    // drawing however long the disk takes.
    Diagnostics::saveInBackground(path, Diagnostics::currentState(shownStatus), existing,
                                  [path, done = std::move(done)](const QString& problem) {
                                      if (problem.isEmpty())
                                          qDebug().noquote() << "Diagnostics saved to" << path;
                                      else
                                          qDebug().noquote()
                                              << "Diagnostics not saved to" << path << ":" << problem;
                                      done(problem);
                                  });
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
