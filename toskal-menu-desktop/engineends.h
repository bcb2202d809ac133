#ifndef ENGINEENDS_H
#define ENGINEENDS_H

#include <QMap>
#include <QPair>
#include <QString>

// How the engine ended since the count last began, told in one sentence for
// the user: how many times, and each way it ended (an exit code or a signal)
// with how often.
class EngineEnds
{
public:
    // exitCode is the signal number when crashed is set.
    void record(int exitCode, bool crashed);
    void clear() { ways.clear(), total = 0; }
    int count() const { return total; }
    QString describe() const;

private:
    // (crashed, code) -> how often
    QMap<QPair<bool, int>, int> ways;
    int total = 0;
};

#endif // ENGINEENDS_H
