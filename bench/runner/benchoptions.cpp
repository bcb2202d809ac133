/*
 * Turns the runner's command line into one Options value in two passes: --quick first swaps in
 * shorter runs, then each named option found overwrites its own field. Explicit values therefore
 * win wherever --quick stands: "--rounds 5 --quick" gives 5 rounds, not 3. Unknown arguments are
 * passed over without a message.
 */
#include "benchoptions.h"

Options parseOptions(const QStringList& arguments)
{
    Options options;
    if (arguments.contains(QStringLiteral("--quick"))) {
        options.rounds = 3;
        options.settleMs = 2000;
        options.instructionRounds = 1;
        options.firstSecondsRounds = 2;
        options.idleSeconds = 10;
        options.idleRounds = 1;
        options.displayIdleRounds = 1;
        options.statusChanges = 40;
        options.commands = 40;
        options.longRunRounds = 1;
        // Still enough for the long run program, which refuses fewer than 10000 lines or 1000
        // status changes: these make 20 batches of each.
        options.longRunLines = 20000;
        options.longRunStatusChanges = 2000;
        options.longRunBudgetSeconds = 120;
        options.stressRounds = 1;
        options.stressSeconds = 2;
    }
    // Takes the argument after the first exact match of name, so "--rounds=5" is not recognised. A
    // name that comes last leaves the target as it was; text that is no number gives 0.
    auto value = [&](const char* name, int* target) {
        const int index = arguments.indexOf(QLatin1String(name));
        if (index >= 0 && index + 1 < arguments.size())
            *target = arguments.at(index + 1).toInt();
    };
    value("--rounds", &options.rounds);
    value("--instruction-rounds", &options.instructionRounds);
    value("--first-seconds-rounds", &options.firstSecondsRounds);
    value("--idle-seconds", &options.idleSeconds);
    value("--idle-rounds", &options.idleRounds);
    value("--status-changes", &options.statusChanges);
    value("--commands", &options.commands);
    value("--longrun-rounds", &options.longRunRounds);
    value("--stress-rounds", &options.stressRounds);
    const int only = arguments.indexOf(QStringLiteral("--only"));
    if (only >= 0 && only + 1 < arguments.size())
        options.only = arguments.at(only + 1).split(QLatin1Char(','));
    const int displays = arguments.indexOf(QStringLiteral("--displays"));
    // Without this option the list stays empty, which stands for all displays.
    if (displays >= 0 && displays + 1 < arguments.size())
        options.displays = arguments.at(displays + 1).split(QLatin1Char(','));
    const int markdown = arguments.indexOf(QStringLiteral("--markdown"));
    if (markdown >= 0 && markdown + 1 < arguments.size())
        options.markdownFile = arguments.at(markdown + 1);
    const int application = arguments.indexOf(QStringLiteral("--application"));
    if (application >= 0 && application + 1 < arguments.size())
        options.application = arguments.at(application + 1);
    const int note = arguments.indexOf(QStringLiteral("--note"));
    if (note >= 0 && note + 1 < arguments.size())
        options.note = arguments.at(note + 1);
    return options;
}
