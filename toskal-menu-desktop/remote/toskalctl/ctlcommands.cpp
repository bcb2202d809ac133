/*
 * Holds the table of commands that toskalctl knows, and answers lookups and writes the help text
 * from it. The table is built once, on the first call of all(), and find() and usage() both read
 * it there, so what can be looked up and what the help lists stay the same. The engine's commands
 * come from EngineCommand::table(), grouped by their ctlName; the others are written out here.
 */
#include "ctlcommands.h"

#include <algorithm>

namespace CtlCommands
{

namespace
{

// The order of the appends is the order in the help. Each command is filled by position: name,
// kind of run, engine commands, bus method, argument name, options, help.
QVector<Command> makeCommands()
{
    QVector<Command> commands;
    commands.append(
        {QStringLiteral("status"),
         Run::Status,
         {},
         {},
         {},
         {QStringLiteral("--json"), QStringLiteral("--watch")},
         QStringLiteral("show the engine's status; --json prints one JSON object, --watch one line "
                        "for the current status and one for every status after it, until "
                        "interrupted")});
    for (const EngineCommand::Entry& entry : EngineCommand::table()) {
        if (entry.ctlName.isEmpty())
            continue;
        // Entries that share a ctlName become one command with several words: two entries named
        // "x" with the arguments "a" and "b" give one command "x" holding both.
        auto same = std::find_if(commands.begin(), commands.end(),
                                 [&](const Command& command) { return command.name == entry.ctlName; });
        if (same == commands.end()) {
            // Keeps the address of the table's own entry, not a copy, so that table must stay in
            // place as long as the commands do. The help stays empty because usage() takes it from
            // each entry.
            commands.append({entry.ctlName, Run::Engine, {&entry}, {}, {}, {}, {}});
        } else {
            same->engineCommands.append(&entry);
        }
    }
    commands.append({QStringLiteral("restart-engine"),
                     Run::Call,
                     {},
                     QStringLiteral("RestartEngine"),
                     {},
                     {},
                     QStringLiteral("start the engine again after it was given up")});
    commands.append(
        {QStringLiteral("diagnostics"),
         Run::Diagnostics,
         {},
         QStringLiteral("SaveDiagnostics"),
         QStringLiteral("FILE"),
         {QStringLiteral("--force")},
         QStringLiteral("save the diagnostics archive to FILE; --force replaces an existing FILE")});
    commands.append({QStringLiteral("show"),
                     Run::Call,
                     {},
                     QStringLiteral("ShowWindow"),
                     {},
                     {},
                     QStringLiteral("show Toskal's window")});
    commands.append({QStringLiteral("quit"),
                     Run::Quit,
                     {},
                     QStringLiteral("Quit"),
                     {},
                     {},
                     QStringLiteral("end Toskal")});
    return commands;
}

// "  synopsis" and the help beside it from the 31st column on, wrapped
// before the 80th.
QString usageEntry(const QString& synopsis, const QString& help)
{
    constexpr int helpColumn = 30;
    constexpr int width = 79;
    QString text = QStringLiteral("  ") + synopsis;
    QString line;
    QStringList lines;
    for (const QString& word : help.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Leaves 49 characters for help on each line: after 40, a word of 8 still fits (30 + 40 +
        // 1 + 8 = 79), one of 9 starts a new line. A longer word than that is never split and runs
        // over.
        if (!line.isEmpty() && helpColumn + line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    // Keeps at least two spaces before the help. A synopsis of 26 characters, such as "diagnostics
    // FILE [--force]", just fits; with 27 the help starts on the next line.
    if (text.size() + 2 > helpColumn)
        text += QLatin1Char('\n') + QString(helpColumn, QLatin1Char(' '));
    else
        text = text.leftJustified(helpColumn, QLatin1Char(' '));
    text += lines.join(QLatin1Char('\n') + QString(helpColumn, QLatin1Char(' ')));
    return text + QLatin1Char('\n');
}

} // namespace

QStringList Command::words() const
{
    QStringList words;
    for (const EngineCommand::Entry* entry : engineCommands) {
        if (!entry->busArgument.isEmpty())
            words << entry->busArgument;
    }
    return words;
}

// Matches the whole word, case included. An empty argument finds the entry that takes none; null
// means the command has no such form.
const EngineCommand::Entry* Command::engineCommandFor(const QString& argument) const
{
    for (const EngineCommand::Entry* entry : engineCommands) {
        if (entry->busArgument == argument)
            return entry;
    }
    return nullptr;
}

// The list is never changed after it is built, so pointers from find() stay good until the process
// ends.
const QVector<Command>& all()
{
    static const QVector<Command> commands = makeCommands();
    return commands;
}

const Command* find(const QString& name)
{
    for (const Command& command : all()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QString usage()
{
    QString text = QStringLiteral("Usage: toskalctl COMMAND [OPTION...]\n"
                                  "Drives the running Toskal through the session bus.\n"
                                  "\n"
                                  "Commands:\n");
    for (const Command& command : all()) {
        if (command.run == Run::Engine) {
            // One help line for each entry, since every word has its own help.
            for (const EngineCommand::Entry* entry : command.engineCommands) {
                const QString synopsis = entry->busArgument.isEmpty()
                                             ? command.name
                                             : command.name + QLatin1Char(' ') + entry->busArgument;
                text += usageEntry(synopsis, entry->help);
            }
            continue;
        }
        QString synopsis = command.name;
        if (!command.argumentName.isEmpty())
            synopsis += QLatin1Char(' ') + command.argumentName;
        for (const QString& option : command.options)
            synopsis += QStringLiteral(" [%1]").arg(option);
        text += usageEntry(synopsis, command.help);
    }
    // These columns are spaced by hand to match helpColumn in usageEntry(); change them together.
    text += QStringLiteral("\n"
                           "Options:\n"
                           "  -h, --help                  show this help and end\n"
                           "  -V, --version               show the version and end\n"
                           "\n"
                           "Exit status: 0 done, 1 refused or failed (the reason on standard error),\n"
                           "2 wrong usage, 3 Toskal is not running.\n");
    return text;
}

} // namespace CtlCommands
