/*
 * Counts engine ends by the pair of crash flag and code, and turns the counts into one sentence.
 * The total is kept beside the map and always equals the sum of its counts, because record raises
 * both together.
 */
#include "engineends.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace
{

// The sentence must be marked with QT_TRANSLATE_NOOP in the same "EngineEnds" context, or the
// lookup finds no translation and returns the English text.
QString worded(const char* sentence, EngineEnds::Wording wording)
{
    return wording == EngineEnds::Wording::Translated ? QCoreApplication::translate("EngineEnds", sentence)
                                                      : QString::fromUtf8(sentence);
}

QString signalName(int number)
{
    // Null for a number that names no signal; describe then gives the bare number.
    const char* abbreviation = sigabbrev_np(number);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString();
}

} // namespace

void EngineEnds::record(int exitCode, bool crashed)
{
    ++ways[qMakePair(crashed, exitCode)];
    ++total;
}

QString EngineEnds::describe(Wording wording) const
{
    if (total == 0)
        return QString();
    QStringList parts;
    // The map is sorted by key, so exit codes come before signals, each in rising order. Two ends
    // with code 1 and one by signal 11 give "The engine ended 3 times: 2× exit code 1, 1× killed
    // by signal 11 (SIGSEGV)."
    for (auto way = ways.constBegin(); way != ways.constEnd(); ++way) {
        const int code = way.key().second;
        QString how;
        if (way.key().first) {
            const QString name = signalName(code);
            how = name.isEmpty()
                      ? worded(QT_TRANSLATE_NOOP("EngineEnds", "killed by signal %1"), wording).arg(code)
                      : worded(QT_TRANSLATE_NOOP("EngineEnds", "killed by signal %1 (%2)"), wording)
                            .arg(code)
                            .arg(name);
        } else {
            how = worded(QT_TRANSLATE_NOOP("EngineEnds", "exit code %1"), wording).arg(code);
        }
        parts.append(QStringLiteral("%1× %2").arg(way.value()).arg(how));
    }
    const QString ways = parts.join(QStringLiteral(", "));
    if (total == 1)
        return worded(QT_TRANSLATE_NOOP("EngineEnds", "The engine ended once: %1."), wording).arg(ways);
    return worded(QT_TRANSLATE_NOOP("EngineEnds", "The engine ended %1 times: %2."), wording)
        .arg(total)
        .arg(ways);
}
