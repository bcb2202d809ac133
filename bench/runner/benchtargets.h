#ifndef BENCHTARGETS_H
#define BENCHTARGETS_H

#include "report.h"

#include <QString>
#include <QVector>

#include <initializer_list>

// The figures of the benchmark table that have a target, or are shown
// beside those that do.
enum class Figure {
    FirstStart,
    LaterStart,
    StartProcessorTime,
    StartInstructions,
    SettledProcessorTime,
    SettledFrames,
    PeakMemory,
    SteadyMemory,
    FirstSecondsFirstStart,
    FirstSecondsLaterStart,
    IdleProcessorTime,
    IdleWakeUps,
    StatusLatencyNotified,
    StatusLatencyPolled,
    StatusLatencyMaximum,
    CommandLatency,
    LongRunMemoryGrowth,
    LongRunLineCost,
    LongRunLogFiles,
    LongRunStatusCost,
    StressModeOn,
    StressModeLeft,
};

// One bound on one value of a figure, such as its median or its 99th
// percentile. Both the table's text and the check are made from it, so
// they cannot differ.
struct Limit {
    enum Kind {
        AtMost,  // value ≤ bound
        Below,   // value < bound
        Between, // bound ≤ value ≤ other
        Near,    // |value − bound| ≤ other
    };
    Kind kind;
    double bound;
    double other = 0;
    // As the text shows it: the unit after the number, the statistic
    // before it (empty where the figure says which).
    const char* unit = "";
    const char* statistic = "";

    QString text() const;
    bool met(double value) const;
};

// A figure of the table with its name and its target: every limit must be
// met. A figure without limits is only shown.
struct BenchTarget {
    Figure figure;
    // The figure's name; %1 where a run fills in a number of its own.
    const char* name;
    QVector<Limit> limits;
    // Words around the limits' text, %1 standing for it.
    const char* wording = "%1";
    // The display (DisplayServer::name) this entry holds for; null for all
    // that have no entry of their own.
    const char* display = nullptr;

    QString title() const { return QString::fromUtf8(name); }
    // The target as the table shows it: the limits' texts, comma-separated,
    // within the wording; empty without limits.
    QString text() const;
    // Met when every value (one per limit, in their order) is within its
    // limit, and the measurement was complete; informational without
    // limits.
    Report::Verdict verdict(std::initializer_list<double> values, bool complete = true) const;
};

// The table's entry for a figure, on the given display where it has one
// of its own there.
const BenchTarget& targetOf(Figure figure, const QString& display = QString());
// Whether the display has an entry of its own for the figure: the figures
// too costly to take everywhere are measured only where they have a target.
bool hasOwnTarget(Figure figure, const QString& display);

#endif // BENCHTARGETS_H
