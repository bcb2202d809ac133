#ifndef BENCHOPTIONS_H
#define BENCHOPTIONS_H

#include <QString>
#include <QStringList>

// What the runner measures and how long: the command line's options, with
// shorter runs throughout for --quick.
struct Options {
    QStringList only;
    QStringList displays; // empty: all
    QString markdownFile;
    QString note;
    QString application; // another build of the application, to compare variants
    int rounds = 7;
    int settleMs = 3000;
    int instructionRounds = 3; // callgrind's counts repeat: few rounds suffice
    int firstSeconds = 6;      // processor time from outside over the first seconds
    int firstSecondsRounds = 5;
    int idleSeconds = 60;
    int idleRounds = 3;
    int displayIdleRounds = 1; // on the display servers, beside the offscreen rounds
    int statusChanges = 200;
    int commands = 200;
    int longRunRounds = 3;
    int longRunLines = 100000;
    int longRunStatusChanges = 10000;
    int longRunBudgetSeconds = 600;
    int stressRounds = 3;
    int stressSeconds = 3;
};

Options parseOptions(const QStringList& arguments);

#endif // BENCHOPTIONS_H
