/*
 * Joins output pieces into lines and trims them to the limits, keeping totalLength equal to the
 * characters held.
 */
#include "engineoutputtail.h"

const QString EngineOutputTail::cutMark = QStringLiteral("[cut] …");

void EngineOutputTail::append(const QString& piece)
{
    QString text = piece;
    const bool ended = text.endsWith(QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (lastLineOpen && !kept.isEmpty()) {
        // The open line's old length comes off here, because its whole new length is added again
        // below.
        totalLength -= kept.last().size();
        kept.last() += text;
    } else {
        kept.append(text);
    }
    QString& line = kept.last();
    if (line.size() > maximumLineLength) {
        // The newest characters tell the most; the mark says some went.
        const int keep = maximumLineLength - cutMark.size();
        // With the 7-character mark, 4089 characters stay. At least 8 are dropped, so an earlier
        // mark goes with them and never doubles.
        line = cutMark + line.right(keep);
    }
    totalLength += line.size();
    lastLineOpen = !ended;
    while (kept.size() > capacity || (totalLength > maximumTotalLength && kept.size() > 1))
        dropOldest();
}

void EngineOutputTail::dropOldest()
{
    totalLength -= kept.first().size();
    kept.removeFirst();
}

void EngineOutputTail::clear()
{
    kept.clear();
    totalLength = 0;
    lastLineOpen = false;
}
