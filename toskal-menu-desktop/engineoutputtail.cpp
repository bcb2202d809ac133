/*
 * Joins the printed pieces into lines and drops the oldest ones beyond the capacity.
 */
#include "engineoutputtail.h"

void EngineOutputTail::append(const QString& piece)
{
    QString text = piece;
    const bool ended = text.endsWith(QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // "ab" followed by "c\r\n" becomes one entry, "abc"; its line feed closes it, so the next
    // piece starts a new one.
    if (lastLineOpen && !kept.isEmpty())
        kept.last() += text;
    else
        kept.append(text);
    lastLineOpen = !ended;
    while (kept.size() > capacity)
        kept.removeFirst();
}

void EngineOutputTail::clear()
{
    kept.clear();
    lastLineOpen = false;
}
