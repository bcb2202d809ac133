/*
 * Tallies engine ends by kind and code and turns the tally into one translated sentence. Recording
 * an end raises both the count for its way and the total, and clearing resets both, so the two
 * stay in step. The description only reads them.
 */
#include "engineends.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace
{

QString signalName(int number)
{
    // Null for a number without a known signal name; the empty string returned then makes
    // describe() show the bare number.
    const char* abbreviation = sigabbrev_np(number);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString();
}

} // namespace

void EngineEnds::record(int exitCode, bool crashed)
{
    ++ways[qMakePair(crashed, exitCode)];
    ++total;
}

QString EngineEnds::describe() const
{
    if (total == 0)
        return QString();
    QStringList parts;
    // The map sorts by key and false comes before true, so exit codes precede signals. One exit
    // with code 1 and two ends by signal 11 give "1× exit code 1, 2× killed by signal 11
    // (SIGSEGV)".
    for (auto way = ways.constBegin(); way != ways.constEnd(); ++way) {
        const int code = way.key().second;
        QString how;
        if (way.key().first) {
            const QString name = signalName(code);
            how = name.isEmpty() ? QCoreApplication::translate("EngineEnds", "killed by signal %1").arg(code)
                                 : QCoreApplication::translate("EngineEnds", "killed by signal %1 (%2)")
                                       .arg(code)
                                       .arg(name);
        } else {
            how = QCoreApplication::translate("EngineEnds", "exit code %1").arg(code);
        }
        parts.append(QStringLiteral("%1× %2").arg(way.value()).arg(how));
    }
    const QString ways = parts.join(QStringLiteral(", "));
    if (total == 1)
        return QCoreApplication::translate("EngineEnds", "The engine ended once: %1.").arg(ways);
    return QCoreApplication::translate("EngineEnds", "The engine ended %1 times: %2.").arg(total).arg(ways);
}
