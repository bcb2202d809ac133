#ifndef CTLCOMMANDS_H
#define CTLCOMMANDS_H

#include "enginecommands.h"

#include <QString>
#include <QStringList>
#include <QVector>

// toskalctl's commands, each once: its name, what it takes, its help and how
// it is run. The engine's commands come from their table (enginecommands.h);
// the others are the running instance's own. The usage, the argument checks
// and the dispatch all read this list, so a command is known to all three or
// to none.
namespace CtlCommands
{

// How a command is run; the dispatch handles each of them by name.
enum class Run {
    Status,      // reads the properties, or follows them (--watch)
    Engine,      // one of the engine's commands: its bus method
    Call,        // its bus method, without arguments
    Diagnostics, // the path checked, then SaveDiagnostics
    Quit,        // Quit, then waits until Toskal has ended
};

struct Command {
    QString name;
    Run run;
    // Run::Engine: the engine's commands it gives, chosen by its argument
    // where there are several.
    QVector<const EngineCommand::Entry*> engineCommands;
    // Run::Call and the rest: the bus method.
    QString busMethod;
    // A free argument, named so in the usage ("FILE"); empty for none.
    QString argumentName;
    QStringList options;
    // The help; one line per engine command for Run::Engine.
    QString help;

    // The words it takes as its one argument: the engine commands' bus
    // arguments; empty where it takes none or a free one.
    QStringList words() const;
    int argumentCount() const { return words().isEmpty() && argumentName.isEmpty() ? 0 : 1; }
    // The engine command an argument chooses; null when none does.
    const EngineCommand::Entry* engineCommandFor(const QString& argument) const;
};

// In the order of the usage.
const QVector<Command>& all();
const Command* find(const QString& name);
// The text of --help.
QString usage();

} // namespace CtlCommands

#endif // CTLCOMMANDS_H
