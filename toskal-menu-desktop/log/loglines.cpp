/*
 * Splits incoming text at line feeds, stores each line as UTF-8 and drops lines from the front
 * until both bounds are met. The queue of lines, the character total and the queue of candidates
 * for the longest line have to change together, which add, dropOldest and clear see to. The number
 * of the oldest line only ever rises, so no number is given to a second line.
 */
#include "loglines.h"

#include <algorithm>
#include <limits>

LogLines::LogLines(int maximumLines, qint64 maximumCharacters)
    : maximumLines(std::max(1, maximumLines))
    , maximumCharacters(std::max<qint64>(0, maximumCharacters))
{
}

int LogLines::append(const QString& text)
{
    int start = 0;
    for (int end = text.indexOf(QLatin1Char('\n')); end >= 0; end = text.indexOf(QLatin1Char('\n'), start)) {
        const int length =
            end > start && text.at(end - 1) == QLatin1Char('\r') ? end - 1 - start : end - start;
        add(text.mid(start, length));
        start = end + 1;
    }
    // What follows the last line feed is a line too, even when empty: "a\n" gives "a" and "", and
    // an empty text adds one empty line. A carriage return at the very end stays, as no line feed
    // follows it.
    add(start == 0 ? text : text.mid(start));
    return dropOldest();
}

int LogLines::setLimits(int newMaximumLines, qint64 newMaximumCharacters)
{
    maximumLines = std::max(1, newMaximumLines);
    maximumCharacters = std::max<qint64>(0, newMaximumCharacters);
    return dropOldest();
}

void LogLines::clear()
{
    // Has to come before the entries go, since endNumber() counts them.
    first = endNumber();
    characters = 0;
    longest.clear();
    // Gives the memory back rather than keeping it for lines to come.
    std::deque<Entry>().swap(entries);
}

void LogLines::add(const QString& line)
{
    const qint64 number = endNumber();
    const int length = line.size();
    // An older line that is no longer than this one leaves before it, so it can never be the
    // longest again. After lengths 5, 3 and 4 the candidates are 5 and 4.
    while (!longest.empty() && longest.back().second <= length)
        longest.pop_back();
    longest.emplace_back(number, length);
    characters += length;
    QByteArray text = line.toUtf8();
    // The conversion leaves room for three bytes a character.
    text.squeeze();
    entries.push_back({std::move(text), length});
}

int LogLines::dropOldest()
{
    int dropped = 0;
    // maximumLines is at least 1 and the character bound spares the last line, so the store is
    // never emptied here and front() always exists.
    while (count() > maximumLines || (characters > maximumCharacters && count() > 1)) {
        characters -= entries.front().length;
        // The oldest line is still a candidate only if every later line is shorter, hence the
        // check by number.
        if (longest.front().first == first)
            longest.pop_front();
        entries.pop_front();
        ++first;
        ++dropped;
    }
    return dropped;
}

QString LogLines::text(qint64 fromLine, int fromColumn, qint64 toLine, int toColumn) const
{
    if (isEmpty())
        return QString();
    if (fromLine < first) {
        fromLine = first;
        fromColumn = 0;
    }
    if (toLine >= endNumber()) {
        toLine = endNumber() - 1;
        toColumn = std::numeric_limits<int>::max();
    }
    // Also catches a start past the newest line, since the end has by now been moved back before
    // it.
    if (toLine < fromLine || (toLine == fromLine && toColumn <= fromColumn))
        return QString();
    if (fromLine == toLine)
        return line(fromLine).mid(fromColumn, toColumn - fromColumn);

    qint64 size = length(fromLine) + std::min(toColumn, length(toLine)) + 1;
    for (qint64 number = fromLine + 1; number < toLine; ++number)
        size += length(number) + 1;
    QString result;
    result.reserve(static_cast<int>(std::min<qint64>(size, std::numeric_limits<int>::max() / 2)));
    result += line(fromLine).midRef(fromColumn);
    for (qint64 number = fromLine + 1; number < toLine; ++number) {
        result += QLatin1Char('\n');
        result += line(number);
    }
    result += QLatin1Char('\n');
    result += line(toLine).leftRef(toColumn);
    return result;
}
