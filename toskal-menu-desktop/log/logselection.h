#ifndef LOGSELECTION_H
#define LOGSELECTION_H

#include <QString>

#include <utility>

class LogLines;

// What is selected in the log: from an anchor to a cursor, each a place
// between two characters of a line, and the unit a drag grows it by
// (characters, words, or whole lines with their line feeds). Places are
// line numbers of LogLines, so they stay valid while older lines go. Every
// change returns whether the selection is different now.
class LogSelection
{
public:
    struct Place {
        qint64 line = 0;
        int column = 0;
        bool operator<(const Place& other) const
        {
            return line < other.line || (line == other.line && column < other.column);
        }
        bool operator==(const Place& other) const { return line == other.line && column == other.column; }
    };

    enum class Unit { Character, Word, Line };

    // Starts afresh at a place: the place itself, or the word or line
    // around it.
    bool start(const LogLines& lines, Unit unit, Place place);
    // Follows the mouse to a place: by characters from the anchor; by whole
    // words or lines, keeping the one first chosen selected.
    bool extendTo(const LogLines& lines, Place place);
    // From the anchor to a place, by characters (a click with Shift).
    bool extendByCharactersTo(Place place);
    bool selectAll(const LogLines& lines);
    // Nothing selected; the cursor stays where it is.
    bool collapse() { return set(cursor, cursor); }
    // Moves places in lines that have gone to the oldest line held; returns
    // whether selected text went with them.
    bool keepInHeldLines(const LogLines& lines);

    bool isEmpty() const { return anchor == cursor; }
    Place begin() const { return cursor < anchor ? cursor : anchor; }
    Place end() const { return cursor < anchor ? anchor : cursor; }
    QString text(const LogLines& lines) const;

private:
    std::pair<Place, Place> unitAround(const LogLines& lines, Place place) const;
    bool set(Place newAnchor, Place newCursor);

    Place anchor;
    Place cursor;
    Unit unit = Unit::Character;
    // The word or line chosen where the selection started.
    Place unitStart;
    Place unitEnd;
};

#endif // LOGSELECTION_H
