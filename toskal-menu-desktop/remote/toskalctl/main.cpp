/*
 * The command line client: it turns its words into one command, carries that out over the session
 * bus and returns the result as the exit code. main() deals with help, version and wrong usage
 * before the bus is touched; run() then requires a session bus with Toskal's name on it. run()
 * relies on main() having checked the command's name and its number of arguments. Most commands
 * are a single blocking call, while status --watch and quit also run an event loop to wait for
 * signals.
 */
#include "statuswatch.h"
#include "toskalbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace ToskalBus;

namespace
{

const char usage[] = R"(Usage: toskalctl COMMAND [OPTION...]
Drives the running Toskal through the session bus.

Commands:
  status [--json] [--watch]   show the engine's status; --json prints one JSON
                              object, --watch one line for the current status
                              and one for every status after it, until
                              interrupted
  calibrate                   start a touch calibration
  reset                       reset the calibration
  input finger|stylus         choose finger or stylus input
  restart-engine              start the engine again after it was given up
  diagnostics FILE [--force]  save the diagnostics archive to FILE; --force
                              replaces an existing FILE
  show                        show Toskal's window
  quit                        end Toskal

Options:
  -h, --help                  show this help and end
  -V, --version               show the version and end

Exit status: 0 done, 1 refused or failed (the reason on standard error),
2 wrong usage, 3 Toskal is not running.
)";

// Diagnostics take a while to gather and write; Toskal answers once written.
constexpr int diagnosticsTimeoutMs = 120000;
// How long Toskal may take to end after it was asked to.
constexpr int quitTimeoutMs = 30000;

// Returns the exit code so that main() can report and leave in one statement.
int usageError(const QString& text)
{
    printError(text);
    std::fputs("Try 'toskalctl --help'.\n", stderr);
    return Usage;
}

// A command line as main() has split it. When it reaches run(), options holds only words the
// command accepts; a repeated one is kept twice, which does no harm because options are looked up
// with contains().
struct Command {
    QString name;
    QStringList arguments;
    QStringList options;
};

int status(QDBusConnection bus, bool json, bool watch)
{
    if (watch) {
        StatusWatch watcher(bus, json);
        int code = Done;
        // start() has printed the reason and set the code when it returns false, so the event loop
        // is entered only with a working subscription.
        if (!watcher.start(&code))
            return code;
        // Runs until StatusWatch calls exit() when Toskal ends, which makes the result NotRunning.
        return QCoreApplication::exec();
    }
    QVariantMap properties;
    const int code = readProperties(bus, &properties);
    if (code != Done)
        return code;
    if (json) {
        printOut(statusJson(properties));
        return Done;
    }
    // A property missing from the answer reads as "no", since an empty QVariant converts to false.
    const auto yesNo = [&](const char* name) {
        return properties.value(QLatin1String(name)).toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    };
    // simplified() turns the line breaks of the text into spaces. Status 0 with the text "Started
    // and ready" prints "Status: Started and ready (0)".
    printOut(QStringLiteral("Status: %1 (%2)")
                 .arg(properties.value(QStringLiteral("StatusText")).toString().simplified())
                 .arg(properties.value(QStringLiteral("Status")).toInt()));
    printOut(QStringLiteral("Ready: %1").arg(yesNo("Ready")));
    printOut(QStringLiteral("Engine running: %1").arg(yesNo("EngineRunning")));
    printOut(QStringLiteral("Input: %1").arg(properties.value(QStringLiteral("Input")).toString()));
    return Done;
}

int saveDiagnostics(QDBusConnection bus, const QString& file, bool force)
{
    // Toskal takes a plain absolute path; a relative one is this shell's.
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // Only a file is replaced; Toskal itself refuses anything else.
    if (!force && QFileInfo(path).isFile()) {
        // Toskal's SaveDiagnostics() always asks for an existing file to be replaced, so --force
        // has its effect only through this check.
        printError(QStringLiteral("%1 exists; give --force to replace it").arg(path));
        return Refused;
    }
    QDBusMessage reply;
    const int code = call(bus, QStringLiteral("SaveDiagnostics"), {path}, &reply, diagnosticsTimeoutMs);
    if (code != Done)
        return code;
    // value(0) copes with a reply that has no arguments; the path that was asked for is printed
    // then.
    const QString written = reply.arguments().value(0).toString();
    printOut(QStringLiteral("Diagnostics saved to %1").arg(written.isEmpty() ? path : written));
    return Done;
}

int quit(QDBusConnection bus)
{
    // Watched before asking, so the end is not missed.
    QDBusServiceWatcher watcher(service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    // Ends the wait as soon as the name leaves the bus, well before the time limit if Toskal is
    // quick.
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QDBusMessage reply;
    const int code = call(bus, QStringLiteral("Quit"), {}, &reply);
    if (code != Done)
        return code;
    // Done once Toskal has ended: a script may start it again right after.
    QTimer::singleShot(quitTimeoutMs, &loop, &QEventLoop::quit);
    // Toskal may have gone while the call was being answered, and then there is nothing to wait
    // for. If it goes right after this check, the signal is delivered once the loop runs.
    if (bus.interface()->isServiceRegistered(service))
        loop.exec();
    // The loop ends either way, by the name going or by the 30 seconds running out, so the bus is
    // asked again to tell the two apart.
    if (bus.interface()->isServiceRegistered(service)) {
        printError(QStringLiteral("Toskal was asked to quit but is still running"));
        return Refused;
    }
    return Done;
}

int run(const Command& command)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        printError(
            QStringLiteral("Toskal is not running (no session bus: %1)").arg(bus.lastError().message()));
        return NotRunning;
    }
    // Asked up front so that every command, status included, gives the same message and exit code
    // 3 when nothing holds the name.
    if (!bus.interface()->isServiceRegistered(service)) {
        printError(QStringLiteral("Toskal is not running"));
        return NotRunning;
    }
    QDBusMessage reply;
    const QString& name = command.name;
    if (name == QLatin1String("status"))
        return status(bus, command.options.contains(QStringLiteral("--json")),
                      command.options.contains(QStringLiteral("--watch")));
    if (name == QLatin1String("calibrate"))
        return call(bus, QStringLiteral("Calibrate"), {}, &reply);
    if (name == QLatin1String("reset"))
        return call(bus, QStringLiteral("Reset"), {}, &reply);
    // constFirst() needs a non-empty list, which main() ensures by its check of the argument
    // count.
    if (name == QLatin1String("input"))
        return call(bus, QStringLiteral("SetInput"), {command.arguments.constFirst()}, &reply);
    if (name == QLatin1String("restart-engine"))
        return call(bus, QStringLiteral("RestartEngine"), {}, &reply);
    if (name == QLatin1String("diagnostics"))
        return saveDiagnostics(bus, command.arguments.constFirst(),
                               command.options.contains(QStringLiteral("--force")));
    if (name == QLatin1String("show"))
        return call(bus, QStringLiteral("ShowWindow"), {}, &reply);
    // Whatever is left is quit, as main() lets only names from its table through. A command added
    // to that table needs its own branch above, or it would end Toskal.
    return quit(bus);
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering lets a program reading --watch through a pipe see each line as it is printed.
    // setvbuf() has to come before the first output.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("toskalctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOSKAL_VERSION));

    const QStringList words = QCoreApplication::arguments().mid(1);
    // Looked for among all words, before any other check, so "toskalctl reset -h" shows the help
    // and resets nothing. This also holds after "--", and help wins over version.
    if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))) {
        std::fputs(usage, stdout);
        return Done;
    }
    if (words.contains(QStringLiteral("--version")) || words.contains(QStringLiteral("-V"))) {
        printOut(QStringLiteral("toskalctl %1").arg(QCoreApplication::applicationVersion()));
        return Done;
    }
    if (words.isEmpty())
        return usageError(QStringLiteral("no command given"));

    // The options each command takes, and how many arguments.
    struct Shape {
        const char* name;
        QStringList options;
        int arguments;
    };
    const QList<Shape> shapes{
        {"status", {QStringLiteral("--json"), QStringLiteral("--watch")}, 0},
        {"calibrate", {}, 0},
        {"reset", {}, 0},
        {"input", {}, 1},
        {"restart-engine", {}, 0},
        {"diagnostics", {QStringLiteral("--force")}, 1},
        {"show", {}, 0},
        {"quit", {}, 0},
    };
    Command command;
    // The command has to come first: "toskalctl --json status" is answered with unknown command
    // '--json'.
    command.name = words.constFirst();
    const auto shape = std::find_if(shapes.cbegin(), shapes.cend(),
                                    [&](const Shape& s) { return command.name == QLatin1String(s.name); });
    if (shape == shapes.cend())
        return usageError(QStringLiteral("unknown command '%1'").arg(command.name));
    bool optionsEnded = false;
    for (const QString& word : words.mid(1)) {
        // After "--" each word is an argument, so "diagnostics -- -x.zip" saves to a file called
        // -x.zip. Only the first "--" is dropped. A lone "-" is too short to be an option and
        // counts as an argument as well.
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            if (!shape->options.contains(word))
                return usageError(QStringLiteral("%1 takes no option '%2'").arg(command.name, word));
            command.options.append(word);
        } else {
            command.arguments.append(word);
        }
    }
    if (command.arguments.size() != shape->arguments) {
        return usageError(shape->arguments == 0 ? QStringLiteral("%1 takes no argument").arg(command.name)
                                                : QStringLiteral("%1 takes one argument").arg(command.name));
    }
    // Caught here, a wrong word ends with 2 and needs no running Toskal; SetInput() would refuse
    // it with 1. The two words must stay the same in both places.
    if (command.name == QLatin1String("input") && command.arguments.constFirst() != QLatin1String("finger") &&
        command.arguments.constFirst() != QLatin1String("stylus"))
        return usageError(QStringLiteral("the input is 'finger' or 'stylus', not '%1'")
                              .arg(command.arguments.constFirst()));
    return run(command);
}
