/*
 * Keeps the table of benchmark targets and turns its entries into the target text and verdict of a
 * report row. A lookup by figure and display returns one entry: the display's own if the table has
 * one, otherwise the entry that names no display. The limits of that entry then give both the text
 * shown and the judgement on the measured values. The table is constant and lookups return
 * references into it, so nothing has to be set up first or released.
 */
#include "benchtargets.h"

#include <QtGlobal>

#include <cmath>

namespace
{

// Start-up and memory are set against the reference in the same run;
// the other targets are absolute.
const BenchTarget targets[] = {
    {Figure::FirstStart,
     "Start-up to first frame, first start (fresh HOME)",
     {{Limit::AtMost, 1.2, 0, "× reference"}}},
    {Figure::LaterStart,
     "Start-up to first frame, later start (same HOME)",
     {{Limit::AtMost, 1.2, 0, "× reference"}}},
    // The rest of the offscreen start is the design's seven font sizes and
    // the first frame's QML types.
    {Figure::LaterStart,
     "Start-up to first frame, later start (same HOME)",
     {{Limit::AtMost, 1.3, 0, "× reference"}},
     "%1",
     "offscreen"},
    {Figure::LaterStart,
     "Start-up to first frame, later start (same HOME)",
     {{Limit::AtMost, 1.0, 0, "× reference"}},
     "%1",
     "xvfb-gl"},
    {Figure::StartProcessorTime,
     "Processor time up to the first frame, later start",
     {{Limit::AtMost, 1.3, 0, "× reference"}}},
    {Figure::StartInstructions,
     "Instructions up to the first frame (callgrind, every thread), later start",
     {}},
    {Figure::StartInstructions,
     "Instructions up to the first frame (callgrind, every thread), later start",
     {{Limit::AtMost, 1.8, 0, "× reference"}},
     "%1",
     "offscreen"},
    {Figure::SettledProcessorTime,
     "Processor time in the %1 s after the first frame (engine start, first statuses), later start",
     {}},
    {Figure::SettledProcessorTime,
     "Processor time in the %1 s after the first frame (engine start, first statuses), later start",
     {{Limit::AtMost, 10, 0, "× reference"}},
     "%1",
     "xvfb-gl"},
    {Figure::SettledFrames, "Frames drawn in the %1 s after the first frame, later start", {}},
    {Figure::SettledFrames,
     "Frames drawn in the %1 s after the first frame, later start",
     {{Limit::AtMost, 20, 0, "frames"}},
     "%1",
     "xvfb-gl"},
    {Figure::PeakMemory, "Peak memory (VmHWM), later start", {{Limit::AtMost, 1.1, 0, "× reference"}}},
    {Figure::PeakMemory,
     "Peak memory (VmHWM), later start",
     {{Limit::AtMost, 1.2, 0, "× reference"}},
     "%1",
     "offscreen"},
    {Figure::PeakMemory,
     "Peak memory (VmHWM), later start",
     {{Limit::AtMost, 0.95, 0, "× reference"}},
     "%1",
     "xvfb-gl"},
    {Figure::SteadyMemory,
     "Steady memory (VmRSS %1 s after the first frame), later start",
     {{Limit::AtMost, 1.1, 0, "× reference"}}},
    // From outside, as a user's process monitor sees it; the target is set
    // on a real X server, where the reference draws with OpenGL.
    {Figure::FirstSecondsFirstStart,
     "Processor time in the first %1 s, from outside (utime + stime of every thread, the engine not "
     "counted), first "
     "start (fresh HOME)",
     {}},
    {Figure::FirstSecondsLaterStart,
     "Processor time in the first %1 s, from outside (utime + stime of every thread, the engine not "
     "counted), later "
     "start",
     {}},
    {Figure::FirstSecondsLaterStart,
     "Processor time in the first %1 s, from outside (utime + stime of every thread, the engine not "
     "counted), later "
     "start",
     {{Limit::AtMost, 1.3, 0, "× reference"}},
     "%1",
     "xorg"},
    {Figure::IdleProcessorTime,
     "Idle CPU over %1 s, engine ready (share of one core)",
     {{Limit::AtMost, 0.05, 0, "%"}}},
    {Figure::IdleWakeUps,
     "Idle wake-ups over %1 s, engine ready (threads put on a processor, a second)",
     {{Limit::AtMost, 0.5, 0, "/s"}}},
    {Figure::StatusLatencyNotified,
     "Status latency, file replaced → GUI thread, change notification: median",
     {{Limit::Below, 5, 0, "ms", "p50"}, {Limit::Below, 20, 0, "ms", "p99"}}},
    {Figure::StatusLatencyPolled,
     "Status latency, file replaced → GUI thread, polling only: median",
     {{Limit::Near, 150, 30, "ms", "p50"}}},
    {Figure::StatusLatencyMaximum,
     "Status latency, file replaced → GUI thread, %1: maximum",
     {{Limit::Below, 320, 0, "ms"}}},
    {Figure::CommandLatency, "Command latency, trigger() → tool start", {{Limit::Below, 20, 0, "ms", "p99"}}},
    {Figure::LongRunMemoryGrowth, "Long run: memory growth (%1)", {{Limit::Below, 10, 0, "MB"}}},
    {Figure::LongRunLineCost,
     "Long run: cost of one log line, end vs start",
     {{Limit::AtMost, 1.25, 0, "×"}},
     "flat (%1)"},
    // Four files of at most 2 MB each, however much is logged.
    {Figure::LongRunLogFiles,
     "Long run: log file on disk afterwards (files, total size)",
     {{Limit::AtMost, 4, 0, "files"}, {Limit::AtMost, 8, 0, "MB"}}},
    {Figure::LongRunStatusCost,
     "Long run: cost of one status change, end vs start",
     {{Limit::AtMost, 1.25, 0, "×"}},
     "flat (%1)"},
    {Figure::StressModeOn,
     "Stress mode on (cpuState 2): process CPU time / wall time",
     {{Limit::Between, 0.9, 1.1, "cores"}}},
    {Figure::StressModeLeft,
     "Stress mode left: process CPU time / wall time",
     {{Limit::Below, 0.1, 0, "cores"}},
     "near 0 (%1)"},
};

// QString::number writes a double with at most six significant digits and no trailing zeros, so
// 1.0 appears as 1 and 0.05 stays 0.05.
QString number(double value)
{
    return QString::number(value);
}

} // namespace

// Builds the text from the same fields that met() compares, so a new kind needs a branch in both
// switches.
QString Limit::text() const
{
    QString text;
    switch (kind) {
    case AtMost:
        // Both strings go into one arg() call, which fills the places in a single pass. The unit
        // may itself be a percent sign, as in "≤ 0.05 %", and is not taken for a placeholder.
        text = QStringLiteral("≤ %1 %2").arg(number(bound), QString::fromUtf8(unit));
        break;
    case Below:
        text = QStringLiteral("< %1 %2").arg(number(bound), QString::fromUtf8(unit));
        break;
    case Between:
        text = QStringLiteral("%1–%2 %3").arg(number(bound), number(other), QString::fromUtf8(unit));
        break;
    case Near:
        // %1 occurs twice, so the bound is repeated: 150 with other 30 gives "near 150 ms (150 ±
        // 30)".
        text =
            QStringLiteral("near %1 %2 (%1 ± %3)").arg(number(bound), QString::fromUtf8(unit), number(other));
        break;
    }
    // Tests for the empty string by its first character, so statistic must not be null. With "p50"
    // the result reads "p50 < 5 ms".
    return *statistic ? QString::fromUtf8(statistic) + QLatin1Char(' ') + text : text;
}

// A NaN value makes every one of these comparisons false and therefore misses a limit of any kind.
bool Limit::met(double value) const
{
    switch (kind) {
    case AtMost:
        return value <= bound;
    case Below:
        return value < bound;
    case Between:
        // Both ends count as met: with 0.9 and 1.1, a value of exactly 1.1 passes.
        return bound <= value && value <= other;
    case Near:
        // Here other is a distance, not an upper end as it is for Between: 150 with 30 accepts 120
        // to 180, both included.
        return std::abs(value - bound) <= other;
    }
    // Reached only when kind holds none of the enumerators; the value then misses.
    return false;
}

QString BenchTarget::text() const
{
    if (limits.isEmpty())
        return QString();
    QStringList texts;
    for (const Limit& limit : limits)
        texts << limit.text();
    // The limits' texts are joined before they go into the wording: two limits give "p50 < 5 ms,
    // p99 < 20 ms", and "flat (%1)" becomes "flat (≤ 1.25 ×)".
    return QString::fromUtf8(wording).arg(texts.join(QStringLiteral(", ")));
}

Report::Verdict BenchTarget::verdict(std::initializer_list<double> values, bool complete) const
{
    // Comes before the count is checked, so callers may pass values for an entry without limits;
    // they are ignored, and so is complete.
    if (limits.isEmpty())
        return Report::Informational;
    // The loop below takes one value per limit without looking for the end of the list, so the two
    // counts must agree.
    Q_ASSERT(int(values.size()) == limits.size());
    // Starting from complete means that an incomplete measurement cannot be met, however good its
    // values are.
    bool met = complete;
    auto value = values.begin();
    // met() stands before the && so that the iterator moves on in each pass, even after a miss.
    // One missed limit is enough for NotMet.
    for (const Limit& limit : limits)
        met = limit.met(*value++) && met;
    return met ? Report::Met : Report::NotMet;
}

// Entries without a display do not count: for LaterStart, "offscreen" gives true and "wayland"
// false, although targetOf() finds an entry for both.
bool hasOwnTarget(Figure figure, const QString& display)
{
    for (const BenchTarget& target : targets) {
        if (target.figure == figure && target.display && display == QLatin1String(target.display))
            return true;
    }
    return false;
}

// For LaterStart, "offscreen" gets the 1.3 limit, "xvfb-gl" the 1.0 limit and "wayland" the
// general 1.2. An empty display gets the general entry.
const BenchTarget& targetOf(Figure figure, const QString& display)
{
    const BenchTarget* general = nullptr;
    for (const BenchTarget& target : targets) {
        if (target.figure != figure)
            continue;
        if (target.display && !display.isEmpty() && display == QLatin1String(target.display))
            return target;
        // Only remembered, not returned, because the display's own entry may stand further down
        // the table. The first general entry wins.
        if (!target.display && !general)
            general = &target;
    }
    // Every figure needs an entry without a display, even when it also has one for a certain
    // display; a new figure must be added to the table that way.
    Q_ASSERT(general);
    return *general;
}
