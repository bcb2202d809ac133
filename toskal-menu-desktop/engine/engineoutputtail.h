#ifndef ENGINEOUTPUTTAIL_H
#define ENGINEOUTPUTTAIL_H

#include <QString>
#include <QStringList>

// The engine's last output lines, kept for the user and for diagnostics when
// the engine fails. Pieces come as the engine prints them; a piece without a
// line end is continued by the next one. Oldest first.
//
// Bounded in lines and in size whatever the engine prints: a line keeps at
// most its last maximumLineLength characters and then starts with cutMark
// (an engine that draws a progress bar with carriage returns, or prints
// without line ends, gives one line that never ends), and the oldest lines
// go while all of them together hold more than maximumTotalLength.
class EngineOutputTail
{
public:
    static constexpr int capacity = 50;
    static constexpr int maximumLineLength = 4096;
    static constexpr int maximumTotalLength = 64 * 1024;
    static const QString cutMark;

    void append(const QString& piece);
    const QStringList& lines() const { return kept; }
    QString text() const { return kept.join(QLatin1Char('\n')); }
    // Characters held in all lines together.
    int length() const { return totalLength; }
    void clear();

private:
    void dropOldest();

    QStringList kept;
    int totalLength = 0;
    bool lastLineOpen = false;
};

#endif // ENGINEOUTPUTTAIL_H
