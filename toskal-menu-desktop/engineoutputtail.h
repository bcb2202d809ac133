#ifndef ENGINEOUTPUTTAIL_H
#define ENGINEOUTPUTTAIL_H

#include <QString>
#include <QStringList>

// The engine's last output lines, kept for the user and for diagnostics when
// the engine fails. Pieces come as the engine prints them; a piece without a
// line end is continued by the next one. Oldest first.
class EngineOutputTail
{
public:
    static constexpr int capacity = 50;

    void append(const QString& piece);
    const QStringList& lines() const { return kept; }
    QString text() const { return kept.join(QLatin1Char('\n')); }
    void clear();

private:
    QStringList kept;
    bool lastLineOpen = false;
};

#endif // ENGINEOUTPUTTAIL_H
