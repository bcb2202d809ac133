#include "afterfirstframe.h"
#include "alreadyrunningmessage.h"
#include "diagnostics.h"
#include "displayloss.h"
#include "dockhandlers.h"
#include "filehelper.h"
#include "fontwarmup.h"
#include "globalsettings.h"
#include "lazyextensionicons.h"
#include "logfile.h"
#include "macmanager.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "platform/autostart.h"
#include "platform/launchactivation.h"
#include "platform/session.h"
#include "platform/sessionend.h"
#include "remotecontrol.h"
#include "runguard.h"
#include "scenegraphchoice.h"
#include "sdkhelper.h"
#include "sessionbuslink.h"
#include "translations.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

// The engine starts after the window's first frame, or after this long if
// the window shows no frame before.
constexpr int engineStartLimitMs = 2000;

// The path the program was started by. A bare name was found through the
// program search, so it says nothing about where the program lies; the
// running executable then stands in for it. A link to the program (the
// installed command) stands for the program it leads to.
QString startedPath(const char* argv0)
{
    const QString path = QString::fromLocal8Bit(argv0);
    if (path.contains(QLatin1Char('/'))) {
        const QFileInfo started(path);
        const QString target = started.isSymLink() ? started.canonicalFilePath() : QString();
        return target.isEmpty() ? path : target;
    }
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return running.isEmpty() ? path : running;
}

// Whether the login item started the program: it is to start hidden.
bool startedHidden(const QStringList& arguments)
{
    return arguments.mid(1).contains(platform::Autostart::hiddenStartArgument);
}

// How long a running instance may take to write the diagnostics archive.
constexpr int diagnosticsRequestLimitMs = 60000;

// Asks the running instance for the archive; the second asks it to replace a
// file at the name.
const QByteArray diagnosticsRequest = QByteArrayLiteral("diagnostics");
const QByteArray diagnosticsReplaceRequest = QByteArrayLiteral("diagnostics-replace");

// How long the start waits, at most, for a session bus that does not answer
// before the toolkit's own use of the bus is turned off for the run.
constexpr int sessionBusSettleMs = 1000;

// How long a second start waits for the running instance to take its reopen.
constexpr int reopenAnswerLimitMs = 2000;

void printLine(const QString& text)
{
    std::fputs((text.toUtf8() + '\n').constData(), stdout);
}

// What another process said, as plain text: control characters (terminal
// escape sequences among them) are shown as escapes, never passed on.
QString plainText(const QByteArray& said)
{
    QString plain;
    for (const QChar character : QString::fromUtf8(said)) {
        if (character.category() == QChar::Other_Control)
            plain += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
        else
            plain += character;
    }
    return plain;
}

// "Toskal --save-diagnostics FILE [--force]": the running instance writes the
// archive, with what only it knows; without one this process writes what it
// can. A file at the name is replaced only with --force.
int saveDiagnosticsFromCommandLine(int argc, char** argv, const char* target, bool force)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.toskal"));
    QCoreApplication::setOrganizationName(QStringLiteral("Toskal"));
    QCoreApplication::setApplicationName(QStringLiteral("Toskal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOSKAL_VERSION));
    // Made absolute here, against this shell's folder: the instance checks
    // the path as it gets it and never resolves it against its own.
    const QString path = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(target)).absoluteFilePath());
    const AtomicFileWriter::Existing existing =
        force ? AtomicFileWriter::Existing::Replace : AtomicFileWriter::Existing::Refuse;

    QByteArray reply;
    QString notAsked;
    if (platform::Session::sendRequest(GS::instance()->runGuardKey,
                                       force ? diagnosticsReplaceRequest : diagnosticsRequest, path.toUtf8(),
                                       &reply, diagnosticsRequestLimitMs, &notAsked)) {
        if (reply == "ok") {
            printLine(QStringLiteral("Diagnostics saved by the running Toskal to %1")
                          .arg(plainText(path.toUtf8())));
            return 0;
        }
        printLine(QStringLiteral("Diagnostics not saved: %1")
                      .arg(plainText(reply.startsWith("error ") ? reply.mid(6) : reply)));
        return 1;
    }
    const QString problem = Diagnostics::save(path, Diagnostics::SupervisorState(), existing);
    if (!problem.isEmpty()) {
        printLine(QStringLiteral("Diagnostics not saved: %1").arg(plainText(problem.toUtf8())));
        return 1;
    }
    printLine(QStringLiteral("Toskal is not running; diagnostics without its state saved to %1")
                  .arg(plainText(path.toUtf8())));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Line by line, so that a pipe, a file or the journal gets every log line
    // at once and the last lines before a crash are not lost in a buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Standard output may be a pipe whose reader goes away (a launcher that
    // ends after starting the program, a log reader that restarts): a write
    // there must not end the program, the log file keeps every line. The
    // toolkit ignores the signal as well, but only from its first child
    // process on.
    std::signal(SIGPIPE, SIG_IGN);

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save-diagnostics") == 0) {
            if (i + 1 >= argc) {
                std::fputs("Usage: Toskal --save-diagnostics FILE [--force]\n", stderr);
                return 2;
            }
            bool force = false;
            for (int j = 1; j < argc; ++j)
                force = force || std::strcmp(argv[j], "--force") == 0;
            return saveDiagnosticsFromCommandLine(argc, argv, argv[i + 1], force);
        }
    }

    Q_INIT_RESOURCE(res);

    // The plug-ins lie in the bundle: <bundle>/Contents/MacOS/<program> and
    // <bundle>/Contents/PlugIns.
    QDir pluginDir(startedPath(argc > 0 ? argv[0] : ""));
    if (pluginDir.cdUp() && pluginDir.cdUp() && pluginDir.cd(QStringLiteral("PlugIns"))) {
        QCoreApplication::setLibraryPaths(QStringList{pluginDir.absolutePath()});
    } else {
        // Started outside a bundle (for example straight from a build
        // folder): the toolkit's own plug-ins serve just as well.
        qWarning().noquote() << "No plug-in folder" << pluginDir.absoluteFilePath(QStringLiteral("PlugIns"))
                             << "beside the program, keeping the default plug-in path";
    }
    qDebug().noquote() << "changed library paths:" << QCoreApplication::libraryPaths().join(QLatin1Char(','));

    const DisplayLoss::DisarmedAtEnd displayLossHandledUntilHere;
    // Before the application object: the toolkit's X11 plug-in takes the
    // startup id out of the environment (and ends its launch with the first
    // window, which a start that gives way never shows). The token is not
    // passed on to the programs this one starts.
    const platform::LaunchActivation launchActivation = platform::LaunchActivation::fromEnvironment();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    // The GTK platform theme (the toolkit's choice on GNOME) starts GTK,
    // whose own accessibility bridge would put a second, empty "Toskal" on the
    // accessibility bus beside the toolkit's own. Only for this start: the
    // programs Toskal starts keep the person's setting.
    const QByteArray gtkBridgeSetting = qgetenv("NO_AT_BRIDGE");
    const bool gtkBridgeSettingGiven = qEnvironmentVariableIsSet("NO_AT_BRIDGE");
    qputenv("NO_AT_BRIDGE", "1");
    QApplication app(argc, argv);
    // Nor the startup id, which only the X11 plug-in takes out itself.
    qunsetenv("DESKTOP_STARTUP_ID");
    if (gtkBridgeSettingGiven)
        qputenv("NO_AT_BRIDGE", gtkBridgeSetting);
    else
        qunsetenv("NO_AT_BRIDGE");
    // The login item starts the program; a session manager that restarted
    // it as well would start one more at every login.
    platform::Session::askNeverToBeRestarted();
    platform::Session::outliveTheSessionManager();
    // Where no X session manager speaks to the toolkit, the session's end is
    // heard from the session manager on the bus. Made now: it takes the
    // launcher's client id out of the environment before anything starts.
    platform::SessionEnd* sessionEnd =
        platform::SessionEnd::wanted() ? new platform::SessionEnd(&app) : nullptr;
    // Under way while the settings, the guard and the scene's types load.
    const FontWarmUp fontWarmUp;
    // The application ends only through its own exit (tray menu, window menu,
    // dock), never because its last visible window went away.
    QApplication::setQuitOnLastWindowClosed(false);
    // At the end of the session the toolkit would otherwise close every
    // window itself and, as the window only hides on a close, cancel the
    // logout. The session's end is answered by the application's own exit.
    QGuiApplication::setFallbackSessionManagementEnabled(false);

    QCoreApplication::setOrganizationDomain(QStringLiteral("com.toskal"));
    QCoreApplication::setOrganizationName(QStringLiteral("Toskal"));
    // Also the class of the windows on X11 (WM_CLASS), whatever name the
    // program was started by; the desktop entry names it as StartupWMClass,
    // so the shell knows the windows belong to the installed application.
    QCoreApplication::setApplicationName(QStringLiteral("Toskal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOSKAL_VERSION));
    // The installed menu entry: the desktop finds the program's name and icon
    // for its windows through it (on Wayland it is the windows' application
    // id), and files the notifications under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.toskal.Toskal"));
    // The person's language, before the first window (the "already running"
    // box included). Log lines stay English whatever it is.
    const QString language = Translations::install(&app);

    GS* settings = GS::instance();

    RunGuard guard(settings->runGuardKey);
    if (!guard.tryToRun()) {
        // Whether another instance runs cannot be told: never run unguarded,
        // and say why rather than "already running".
        if (!guard.problem().isEmpty()) {
            showCannotStartMessage(guard.problem());
            return 1;
        }
        // Starting the program again is how a user brings a hidden window
        // back: the running instance gets the same request as a dock click.
        // Once it has taken it, this start has done its job.
        QString unanswered;
        if (platform::Session::requestReopen(settings->runGuardKey, reopenAnswerLimitMs, &unanswered,
                                             launchActivation)) {
            printLine(QStringLiteral("Toskal is already running; its window was brought up."));
            return 0;
        }
        qDebug().noquote() << "The running Toskal did not take the reopen request:" << unanswered;
        showAlreadyRunningMessage();
        return 0;
    }

    // Whether the session bus answers is found out while the start goes on.
    // Only here: a start that gives way ends at once, and must leave no
    // thread of its own behind that still talks to the bus.
    SessionBusLink::instance()->start();

    qInstallMessageHandler(myMessageOutput);
    // Never deleted: worker threads may log until the process ends.
    auto* logFile = new LogFile(LogFile::defaultFolder());
    setLogFile(logFile);

    // Before the first widget: the menu bar's extension arrow, never shown,
    // is read only when drawn.
    QApplication::setStyle(new LazyExtensionIcons);

    // Without OpenGL, or with OpenGL drawn by the processor (a virtual
    // machine, a remote session), the scene is drawn in software. Chosen
    // before the first Qt Quick window, and logged.
    SceneGraphChoice::choose();

    qDebug() << "Start toskal-main";
    qDebug().noquote() << "Language of the window:" << (language.isEmpty() ? QStringLiteral("en") : language);
    qDebug() << "Create MainWindow";

    int result = 0;
    {
        const QString openText = QCoreApplication::translate("TrayMenu", "Open");
        const QString exitText = QCoreApplication::translate("TrayMenu", "Exit");
        const QString versionText = QStringLiteral(TOSKAL_VERSION);

        FileHelper::cleanWorkingDirectory();
        DiagnosticsArchive::removeUnfinished();

        // The window's accessibility, the tray icon and the menus are the
        // toolkit's first users of the bus, and would wait on a frozen one.
        SessionBusLink::instance()->settleToolkit(sessionBusSettleMs);

        // Never deleted: it lives as long as the process.
        mainWindow =
            new MainWindow(openText, exitText, versionText, startedHidden(QCoreApplication::arguments()));

        MacManager::showDockIcon();
        setupDockClickHandler();
        if (platform::Session* session = platform::Session::instance()) {
            for (const auto& [request, existing] :
                 {std::make_pair(diagnosticsRequest, AtomicFileWriter::Existing::Refuse),
                  std::make_pair(diagnosticsReplaceRequest, AtomicFileWriter::Existing::Replace)}) {
                session->setRequestHandler(request, [existing =
                                                         existing](const QByteArray& argument,
                                                                   const platform::Session::Reply& reply) {
                    // Every byte, a zero byte too, which the target's check
                    // refuses: the path is never cut short at one.
                    mainWindow.load()->saveDiagnosticsTo(
                        QString::fromUtf8(argument.constData(), argument.size()), existing,
                        [reply](const QString& problem) {
                            reply(problem.isEmpty() ? QByteArrayLiteral("ok") : "error " + problem.toUtf8());
                        });
                });
            }
        }

        // Scripts and the desktop reach this instance, and only this one, on
        // the session bus.
        (new RemoteControl(mainWindow.load(), SdkHelper::instance(nullptr)))
            ->publish(SessionBusLink::instance());

        // After the terminate handler is set: the session's end runs the
        // application's exit.
        if (sessionEnd) {
            SessionBusLink* link = SessionBusLink::instance();
            QObject::connect(link, &SessionBusLink::connected, sessionEnd, &platform::SessionEnd::follow);
            QObject::connect(link, &SessionBusLink::lost, sessionEnd, &platform::SessionEnd::drop);
            if (link->isConnected())
                sessionEnd->follow(link->connection());
        }

        qDebug() << "Run Toskal";

        // The engine starts as soon as the window has shown itself: started
        // before, its own start-up competed with the window's for the
        // processor, and the user waited longer for the window.
        SdkHelper* engine = SdkHelper::instance(nullptr);
        AfterFirstFrame::run(mainWindow.load(), engineStartLimitMs, [engine] { engine->startToskal(); });
        // The launcher waits to hear that its launch is complete.
        mainWindow.load()->completeLaunch(launchActivation);

        DisplayLoss::arm();
        result = QApplication::exec();

        // The controller lives as long as the process, and so does what it
        // owns (the engine keeps running after the application ends). Its
        // view sits inside the window, whose native side the application
        // object tears down at its end, children included: take the view out
        // of it first.
        if (MainWindow* controller = mainWindow.load())
            controller->setParent(static_cast<QWindow*>(nullptr));
    }
    if (sessionEnd)
        sessionEnd->answerAtTheEnd();
    logFile->flush();
    return result;
}
