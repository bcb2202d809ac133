/*
 * Works out the anchor and the cursor from places in the text and tells whether they changed.
 * start records the word or line it chose, and extendTo measures later places against that record,
 * so a drag has to begin with start. Words and lines are read from the store, so their places must
 * lie in held lines; selecting by characters reads no line at all.
 */
#include "logselection.h"

#include "loglines.h"

#include <algorithm>

namespace
{

bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}

} // namespace

bool LogSelection::set(Place newAnchor, Place newCursor)
{
    if (newAnchor == anchor && newCursor == cursor)
        return false;
    anchor = newAnchor;
    cursor = newCursor;
    return true;
}

std::pair<LogSelection::Place, LogSelection::Place> LogSelection::unitAround(const LogLines& lines,
                                                                             Place place) const
{
    if (unit == Unit::Line) {
        const Place nextLine{place.line + 1, 0};
        return {{place.line, 0},
                nextLine.line < lines.endNumber() ? nextLine : Place{place.line, lines.length(place.line)}};
    }
    if (unit == Unit::Word) {
        const QString text = lines.line(place.line);
        Place from{place.line, std::min(place.column, text.size())};
        Place to = from;
        // Grows both ways from the gap at the column, so a place just after a word still finds it:
        // column 3 of "foo bar" gives 0 to 3. In "a = b" column 2 touches no word and gives just
        // the "=".
        while (from.column > 0 && isWordCharacter(text.at(from.column - 1)))
            --from.column;
        while (to.column < text.size() && isWordCharacter(text.at(to.column)))
            ++to.column;
        // Between words: the one character there.
        if (from == to && to.column < text.size())
            ++to.column;
        return {from, to};
    }
    return {place, place};
}

bool LogSelection::start(const LogLines& lines, Unit newUnit, Place place)
{
    unit = newUnit;
    const auto [from, to] = unitAround(lines, place);
    unitStart = from;
    unitEnd = to;
    return set(from, to);
}

bool LogSelection::extendTo(const LogLines& lines, Place place)
{
    if (unit == Unit::Character)
        return set(anchor, place);
    const auto [from, to] = unitAround(lines, place);
    // Going back before the first unit, the anchor jumps to that unit's far end so that it stays
    // selected. With a first word at 4 to 7, a drag to the word at 0 to 3 runs from 7 to 0, and
    // one to the word at 8 to 11 runs from 4 to 11.
    if (from < unitStart)
        return set(unitEnd, from);
    return set(unitStart, unitEnd < to ? to : unitEnd);
}

bool LogSelection::extendByCharactersTo(Place place)
{
    // A drag that goes on from here then grows by characters too, from the same anchor.
    unit = Unit::Character;
    return set(anchor, place);
}

bool LogSelection::selectAll(const LogLines& lines)
{
    if (lines.isEmpty())
        return false;
    unit = Unit::Character;
    const qint64 last = lines.endNumber() - 1;
    return set({lines.firstNumber(), 0}, {last, lines.length(last)});
}

bool LogSelection::keepInHeldLines(const LogLines& lines)
{
    const Place oldest{lines.firstNumber(), 0};
    // Worked out before the places move, as begin() gives a held line afterwards.
    const bool selectionLost = !isEmpty() && begin().line < oldest.line;
    // The first unit moves as well, so a drag by words or lines goes on from held places. If the
    // whole selection has gone, both ends meet at the oldest line and it becomes empty.
    for (Place* place : {&anchor, &cursor, &unitStart, &unitEnd}) {
        if (place->line < oldest.line)
            *place = oldest;
    }
    return selectionLost;
}

QString LogSelection::text(const LogLines& lines) const
{
    if (isEmpty())
        return QString();
    return lines.text(begin().line, begin().column, end().line, end().column);
}
