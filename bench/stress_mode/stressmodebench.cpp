// Stress mode load: the process's CPU time over wall time while the
// processor mode is 2 (the target is one core: 0.9 to 1.1) and after the mode
// has been left (the target is close to 0), and once more after the mode was
// switched on, off and on again at once (one core still). The controller is the
// application's own, so the figures include everything it runs besides.
//
// Arguments: [--results <file>] [--seconds S]
#include "filehelper.h"
#include "globalsettings.h"
#include "mainwindow.h"
#include "monotonicclock.h"
#include "procfs.h"
#include "resultfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{

// Cores in use over the next seconds: CPU time of the whole process divided
// by the wall time that passed, while the event loop keeps running.
double coresOver(double seconds)
{
    const double cpuBefore = ProcFs::ownCpuSeconds();
    const std::int64_t wallBefore = monotonicNs();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = double(monotonicNs() - wallBefore) / 1e9;
    return (ProcFs::ownCpuSeconds() - cpuBefore) / wall;
}

bool waitForLine(int& counter, int target, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (counter >= target || timer.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return counter >= target;
}

int spinStarts = 0;
int spinStops = 0;
QtMessageHandler previousHandler = nullptr;

void countSpinLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("start wasting cpu now"))
        ++spinStarts;
    else if (message == QLatin1String("not wasting cpu now"))
        ++spinStops;
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own: the controller writes the user's settings and may
    // register a login item, and neither may touch the real user's files.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<ResultFile> results;
    const QString resultPath = ResultFile::option(arguments, QStringLiteral("--results"));
    if (!resultPath.isEmpty()) {
        results = std::make_unique<ResultFile>(resultPath);
        if (!results->isOpen())
            return 2;
    }
    const double seconds =
        ResultFile::option(arguments, QStringLiteral("--seconds"), QStringLiteral("3")).toDouble();

    previousHandler = qInstallMessageHandler(countSpinLines);
    QDir().mkpath(FileHelper::workingDirectory());
    GS* settings = GS::instance();
    settings->autoStart = false;
    settings->cpuState = 0;
    Q_INIT_RESOURCE(res);
    mainWindow = new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
    // In the background, as the application mostly is: a visible scene
    // renders its animations in software here and would hide the figure.
    mainWindow.load()->hideWindow();

    const double idleBefore = coresOver(seconds);

    settings->cpuState = 2;
    mainWindow.load()->setCpuState();
    if (!waitForLine(spinStarts, 1, 30000)) {
        std::fprintf(stderr, "stress mode did not start\n");
        return 1;
    }
    const double stressed = coresOver(seconds);

    settings->cpuState = 0;
    mainWindow.load()->setCpuState();
    if (!waitForLine(spinStops, 1, 30000)) {
        std::fprintf(stderr, "stress mode did not end\n");
        return 1;
    }
    const double after = coresOver(seconds);

    // On, off and on again faster than a program starts: still one core.
    for (int state : {2, 0, 2}) {
        settings->cpuState = state;
        mainWindow.load()->setCpuState();
    }
    if (!waitForLine(spinStarts, 2, 30000)) {
        std::fprintf(stderr, "stress mode did not start again\n");
        return 1;
    }
    const double reentered = coresOver(seconds);
    settings->cpuState = 0;
    mainWindow.load()->setCpuState();

    if (results) {
        results->add("stress-idle-before-cores", idleBefore);
        results->add("stress-cores", stressed);
        results->add("stress-after-cores", after);
        results->add("stress-reentered-cores", reentered);
    }
    const bool stressOnTarget = stressed >= 0.9 && stressed <= 1.1;
    const bool afterOnTarget = after < 0.1;
    const bool reenteredOnTarget = reentered >= 0.9 && reentered <= 1.1;
    std::printf("before stress mode: %.3f cores\n", idleBefore);
    std::printf("in stress mode:     %.3f cores (target 0.9-1.1: %s)\n", stressed,
                stressOnTarget ? "met" : "missed");
    std::printf("after leaving it:   %.3f cores (target below 0.1: %s)\n", after,
                afterOnTarget ? "met" : "missed");
    std::printf("on, off, on again:  %.3f cores (target 0.9-1.1: %s)\n", reentered,
                reenteredOnTarget ? "met" : "missed");
    std::fflush(stdout);
    // As the application does at its end: the controller outlives the
    // window, so its view is taken out of the window before the application
    // object tears the window down.
    mainWindow.load()->setParent(static_cast<QWindow*>(nullptr));
    return 0;
}
