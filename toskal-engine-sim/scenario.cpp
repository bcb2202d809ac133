/*
 * Turns a short script into a Scenario: an ordered list of steps, with settings kept beside them.
 * load() picks the text, from a file in the working directory or else from an environment
 * variable, and hands it to parse(), which reads it piece by piece. A piece that is not understood
 * adds an entry to the errors and is otherwise left out, while the pieces around it still count.
 * Nothing is carried out here: the caller gets steps, settings and errors together.
 */
#include "scenario.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

const char* const Scenario::environmentVariable = "TOSKAL_SIM_SCENARIO";
const char* const Scenario::fileName = "sim-scenario";
const qint64 Scenario::maximumScriptBytes = 65536;

namespace
{

// Leaves number untouched when the text is not a whole decimal int, so a default set beforehand
// survives a failure.
bool readNumber(const QString& text, int& number)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        number = value;
    return ok;
}

// Goes through a local value so that a negative number, which readNumber() accepts, never reaches
// ms.
bool readDuration(const QString& text, int& ms)
{
    int value = 0;
    if (!readNumber(text, value) || value < 0)
        return false;
    ms = value;
    return true;
}

} // namespace

Scenario Scenario::parse(const QString& text)
{
    Scenario scenario;
    scenario.steps.clear();
    bool ownSteps = false;

    // Each separator cuts, even inside an argument: "print a;b" gives the step "print a" and then
    // the unknown step "b". The number in an error counts these pieces, blank ones included.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[;\\r\\n]")));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        // A comment ends at the next separator too, so "# note; hang" still adds the hang.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int space = line.indexOf(QLatin1Char(' '));
        const QString keyword = space < 0 ? line : line.left(space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1).trimmed();
        const auto fail = [&](const QString& why) {
            scenario.errors.append(QStringLiteral("line %1: %2: \"%3\"").arg(index + 1).arg(why, line));
        };
        const auto noArgument = [&]() {
            if (!argument.isEmpty())
                fail(QStringLiteral("takes no argument"));
            return argument.isEmpty();
        };

        Step step;
        bool isStep = true;
        if (keyword == QLatin1String("startup")) {
            step.kind = Step::Startup;
            // The duration is stored in the scenario, not in the step: a bare "startup" keeps the
            // value already there, and of two durations the later one wins.
            if (!argument.isEmpty() && !readDuration(argument, scenario.startupMs)) {
                fail(QStringLiteral("needs a duration in milliseconds"));
                continue;
            }
        } else if (keyword == QLatin1String("status")) {
            step.kind = Step::Status;
            if (!readNumber(argument, step.number)) {
                fail(QStringLiteral("needs a status code"));
                continue;
            }
        } else if (keyword == QLatin1String("sleep")) {
            step.kind = Step::Sleep;
            if (!readDuration(argument, step.number)) {
                fail(QStringLiteral("needs a duration in milliseconds"));
                continue;
            }
        } else if (keyword == QLatin1String("print") || keyword == QLatin1String("print-partial")) {
            step.kind = keyword == QLatin1String("print") ? Step::Print : Step::PrintPartial;
            step.text = argument;
        } else if (keyword == QLatin1String("wait-file")) {
            step.kind = Step::WaitFile;
            // Without a slash the argument can only name an entry directly in the directory.
            if (argument.isEmpty() || argument.contains(QLatin1Char('/')) ||
                argument == QLatin1String("..")) {
                fail(QStringLiteral("needs a file name inside the working directory"));
                continue;
            }
            step.text = argument;
        } else if (keyword == QLatin1String("exit")) {
            step.kind = Step::Exit;
            step.number = 1;
            // A bare "exit" keeps the 1 set above and "exit 0" gives 0. "exit 256" does overwrite
            // the number, but the step is then dropped with an error.
            if (!argument.isEmpty() &&
                (!readNumber(argument, step.number) || step.number < 0 || step.number > 255)) {
                fail(QStringLiteral("needs an exit code from 0 to 255"));
                continue;
            }
        } else if (keyword == QLatin1String("crash")) {
            step.kind = Step::Crash;
            if (argument.isEmpty() || argument == QLatin1String("segv")) {
                step.number = SIGSEGV;
            } else if (argument == QLatin1String("abort")) {
                step.number = SIGABRT;
            } else {
                fail(QStringLiteral("knows only \"segv\" and \"abort\""));
                continue;
            }
        } else if (keyword == QLatin1String("hang")) {
            step.kind = Step::Hang;
            if (!noArgument())
                continue;
        } else {
            // Settings change the scenario itself and take no place among the steps, so it does
            // not matter where between them they stand.
            isStep = false;
            if (keyword == QLatin1String("no-status")) {
                if (noArgument())
                    scenario.writesStatus = false;
            } else if (keyword == QLatin1String("outlive-parent")) {
                if (noArgument())
                    scenario.outlivesParent = true;
            } else if (keyword == QLatin1String("calibration-time")) {
                if (!readDuration(argument, scenario.calibrationMs))
                    fail(QStringLiteral("needs a duration in milliseconds"));
            } else if (keyword == QLatin1String("sdk-hang")) {
                if (noArgument())
                    scenario.toolHangs = true;
            } else if (keyword == QLatin1String("sdk-fail")) {
                // Read into a local first, so a refused code such as 0 or 256 leaves both tool
                // fields as they were.
                int code = 1;
                if (!argument.isEmpty() && (!readNumber(argument, code) || code < 1 || code > 255)) {
                    fail(QStringLiteral("needs an exit code from 1 to 255"));
                } else {
                    scenario.toolFails = true;
                    scenario.toolExitCode = code;
                }
            } else if (keyword == QLatin1String("sdk-timeout")) {
                if (!readDuration(argument, scenario.toolTimeoutMs))
                    fail(QStringLiteral("needs a duration in milliseconds"));
            } else {
                fail(QStringLiteral("unknown step"));
            }
        }
        if (isStep) {
            scenario.steps.append(step);
            ownSteps = true;
        }
    }
    // Only accepted steps count here: a text with nothing but settings, comments or faulty lines,
    // such as "sleep -5", still yields one default step.
    if (!ownSteps)
        scenario.steps = {Step{}};
    return scenario;
}

// A file that opens wins even when it is empty; the variable is then not looked at. An empty
// variable counts as unset and gives the default scenario.
Scenario Scenario::load(const QString& workingDirectory)
{
    QFile file(QDir(workingDirectory).filePath(QLatin1String(fileName)));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A script is a few lines; a file of any size costs no more than this.
        Scenario scenario = parse(QString::fromUtf8(file.read(maximumScriptBytes)));
        scenario.source = file.fileName();
        return scenario;
    }
    const QByteArray fromEnvironment = qgetenv(environmentVariable);
    if (!fromEnvironment.isEmpty()) {
        Scenario scenario = parse(QString::fromUtf8(fromEnvironment));
        scenario.source = QString::fromLatin1(environmentVariable);
        return scenario;
    }
    return Scenario();
}
