/*
 * Turns one command line into one request to the running Toskal over the session bus and returns
 * the outcome as the exit code. main() sorts the words into a Given and checks them against the
 * CtlCommands list; only a line that passes reaches run(), which connects to the bus and picks the
 * handler. A wrong command line therefore ends with Usage whether or not Toskal is running. The
 * handlers rely on those checks and don't repeat them.
 */
#include "ctlcommands.h"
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

#include <cstdio>

using namespace ToskalBus;

namespace
{

// Diagnostics take a while to gather and write; Toskal answers once written.
constexpr int diagnosticsTimeoutMs = 120000;
// How long Toskal may take to end after it was asked to.
constexpr int quitTimeoutMs = 30000;

// Returns the exit code, so a failed check in main() can report and end in one statement.
int usageError(const QString& text)
{
    printError(text);
    std::fputs("Try 'toskalctl --help'.\n", stderr);
    return Usage;
}

// A command line, its words sorted.
struct Given {
    // Null until main() has looked the name up; run() dereferences it unchecked, so an unknown
    // name must end the program before that.
    const CtlCommands::Command* command = nullptr;
    QStringList arguments;
    // Kept with their dashes, as run() looks for them ("--json").
    QStringList options;
};

int status(QDBusConnection bus, bool json, bool watch)
{
    // Following needs an event loop for the bus signals. exec() returns the code StatusWatch
    // passes to exit(), and watcher stays alive on this stack frame until then.
    if (watch) {
        StatusWatch watcher(bus, json);
        int code = Done;
        if (!watcher.start(&code))
            return code;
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
    const auto yesNo = [&](const char* name) {
        return properties.value(QLatin1String(name)).toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    };
    // simplified() folds line breaks and runs of blanks, so the text stays on one line: code 0
    // gives "Status: Started and ready (0)". A property missing from the map reads as empty text,
    // 0 or "no".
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
        printError(QStringLiteral("%1 exists; give --force to replace it").arg(path));
        return Refused;
    }
    QDBusMessage reply;
    // 120 s instead of the default 25 s of call(), which a slow write could exceed.
    const int code = call(bus, QStringLiteral("SaveDiagnostics"), {path}, &reply, diagnosticsTimeoutMs);
    if (code != Done)
        return code;
    // value(0) gives an empty string when the reply carries no argument; the path that was asked
    // for is then reported.
    const QString written = reply.arguments().value(0).toString();
    printOut(QStringLiteral("Diagnostics saved to %1").arg(written.isEmpty() ? path : written));
    return Done;
}

int quit(QDBusConnection bus)
{
    // Watched before asking, so the end is not missed.
    QDBusServiceWatcher watcher(service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QDBusMessage reply;
    const int code = call(bus, QStringLiteral("Quit"), {}, &reply);
    if (code != Done)
        return code;
    // Done once Toskal has ended: a script may start it again right after.
    QTimer::singleShot(quitTimeoutMs, &loop, &QEventLoop::quit);
    // A quit() that reaches the loop before exec() has no effect. Without this look, an end
    // already noticed during the call would leave the loop waiting the full 30 s.
    if (bus.interface()->isServiceRegistered(service))
        loop.exec();
    // The loop ends the same way for the service going and for the timer, so the name is looked up
    // again to tell them apart.
    if (bus.interface()->isServiceRegistered(service)) {
        printError(QStringLiteral("Toskal was asked to quit but is still running"));
        return Refused;
    }
    return Done;
}

int run(const Given& given)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Comes first because bus.interface() needs a live connection. No bus and no Toskal both give
    // NotRunning, so a script has one code to test.
    if (!bus.isConnected()) {
        printError(
            QStringLiteral("Toskal is not running (no session bus: %1)").arg(bus.lastError().message()));
        return NotRunning;
    }
    if (!bus.interface()->isServiceRegistered(service)) {
        printError(QStringLiteral("Toskal is not running"));
        return NotRunning;
    }
    const CtlCommands::Command& command = *given.command;
    QDBusMessage reply;
    switch (command.run) {
    case CtlCommands::Run::Status:
        return status(bus, given.options.contains(QStringLiteral("--json")),
                      given.options.contains(QStringLiteral("--watch")));
    case CtlCommands::Run::Engine: {
        const EngineCommand::Entry* engineCommand =
            command.engineCommandFor(given.arguments.value(0, QString()));
        if (!engineCommand)
            break;
        // Stays empty for an engine command without a bus argument: an empty string in the list
        // would still count as an argument of the call.
        QVariantList arguments;
        if (!engineCommand->busArgument.isEmpty())
            arguments << engineCommand->busArgument;
        return call(bus, engineCommand->busMethod, arguments, &reply);
    }
    case CtlCommands::Run::Call:
        return call(bus, command.busMethod, {}, &reply);
    case CtlCommands::Run::Diagnostics:
        // constFirst() needs a non-empty list; the argument count checked in main() provides it.
        return saveDiagnostics(bus, given.arguments.constFirst(),
                               given.options.contains(QStringLiteral("--force")));
    case CtlCommands::Run::Quit:
        return quit(bus);
    }
    // The arguments were checked against the same list: never reached.
    printError(QStringLiteral("no way to run '%1'").arg(command.name));
    return Usage;
}

} // namespace

int main(int argc, char** argv)
{
    // Into a pipe or file, stdout would otherwise hold its lines back until the buffer is full,
    // which delays a reader that follows them. Must precede the first output.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("toskalctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOSKAL_VERSION));

    const QStringList words = QCoreApplication::arguments().mid(1);
    // Looked for among all words and before any check, so a command followed by --help prints the
    // help and is not run.
    if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))) {
        std::fputs(CtlCommands::usage().toUtf8().constData(), stdout);
        return Done;
    }
    if (words.contains(QStringLiteral("--version")) || words.contains(QStringLiteral("-V"))) {
        printOut(QStringLiteral("toskalctl %1").arg(QCoreApplication::applicationVersion()));
        return Done;
    }
    if (words.isEmpty())
        return usageError(QStringLiteral("no command given"));

    Given given;
    given.command = CtlCommands::find(words.constFirst());
    if (!given.command)
        return usageError(QStringLiteral("unknown command '%1'").arg(words.constFirst()));
    const CtlCommands::Command& command = *given.command;
    // The first "--" is dropped and ends the options, so a file name may begin with a dash:
    // "--force -- -a.txt" gives the option "--force" and the argument "-a.txt". A lone "-" is an
    // argument too.
    bool optionsEnded = false;
    for (const QString& word : words.mid(1)) {
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            if (!command.options.contains(word))
                return usageError(QStringLiteral("%1 takes no option '%2'").arg(command.name, word));
            given.options.append(word);
        } else {
            given.arguments.append(word);
        }
    }
    if (given.arguments.size() != command.argumentCount()) {
        return usageError(command.argumentCount() == 0
                              ? QStringLiteral("%1 takes no argument").arg(command.name)
                              : QStringLiteral("%1 takes one argument").arg(command.name));
    }
    const QStringList choices = command.words();
    // constFirst() is valid here: a command with choices has an argumentCount() of 1, and the
    // check above has passed.
    if (!choices.isEmpty() && !choices.contains(given.arguments.constFirst())) {
        QStringList quoted;
        for (const QString& word : choices)
            quoted << QStringLiteral("'%1'").arg(word);
        // One arg() call with all three strings fills the places in a single pass, so a "%1" typed
        // by the user is printed as typed.
        return usageError(
            QStringLiteral("%1 takes %2, not '%3'")
                .arg(command.name, quoted.join(QStringLiteral(" or ")), given.arguments.constFirst()));
    }
    return run(given);
}
