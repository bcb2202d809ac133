#ifndef LOGLINES_H
#define LOGLINES_H

#include <QByteArray>
#include <QString>

#include <deque>
#include <utility>

// The most recent lines of the log, oldest first, within a bound on their
// number and on their characters together. Every line keeps the number it
// got when it came in, so a place in the text (a selection, the top of the
// view) stays valid while older lines go. Lines are held as UTF-8, exactly
// sized: log text is nearly all ASCII, so this is under half the memory of
// the strings as they come in.
class LogLines
{
public:
    LogLines(int maximumLines, qint64 maximumCharacters);

    // Adds text as one line per line feed (a carriage return before a line
    // feed is dropped) and returns how many of the oldest lines went to make
    // room. The newest line always stays, however long it is.
    int append(const QString& text);
    // Returns how many of the oldest lines went to fit the new bound.
    int setLimits(int maximumLines, qint64 maximumCharacters);
    // Drops every line; numbering goes on where it was.
    void clear();

    int count() const { return static_cast<int>(entries.size()); }
    bool isEmpty() const { return entries.empty(); }
    // Numbers of the oldest line held and one past the newest.
    qint64 firstNumber() const { return first; }
    qint64 endNumber() const { return first + count(); }
    // number must lie in [firstNumber(), endNumber()).
    QString line(qint64 number) const { return QString::fromUtf8(entry(number).text); }
    // The length of a line in characters (UTF-16 code units, as a QString
    // counts them).
    int length(qint64 number) const { return entry(number).length; }
    qint64 characterCount() const { return characters; }
    // Length of the longest line held.
    int longestLength() const { return longest.empty() ? 0 : longest.front().second; }

    // The text from one place to another (line number, column), lines joined
    // by line feeds. Places outside the held lines are moved to the nearest
    // held one.
    QString text(qint64 fromLine, int fromColumn, qint64 toLine, int toColumn) const;

private:
    struct Entry {
        QByteArray text;
        int length;
    };

    const Entry& entry(qint64 number) const { return entries[static_cast<size_t>(number - first)]; }
    void add(const QString& line);
    int dropOldest();

    std::deque<Entry> entries;
    qint64 first = 0;
    qint64 characters = 0;
    int maximumLines;
    qint64 maximumCharacters;
    // Candidates for the longest line, as (number, length) with falling
    // lengths: the front is the longest held. Lines leave from the front of
    // the store only, so this stays right at a constant cost per line.
    std::deque<std::pair<qint64, int>> longest;
};

#endif // LOGLINES_H
