#ifndef ENGINEENDS_H
#define ENGINEENDS_H

#include <QMap>
#include <QPair>
#include <QString>

// How the engine ended since the count last began, told in one sentence:
// how many times, and each way it ended (an exit code or a signal) with how
// often. In English for the log and the diagnostics, translated for the user.
class EngineEnds
{
public:
    // exitCode is the signal number when crashed is set.
    void record(int exitCode, bool crashed);
    void clear() { ways.clear(), total = 0; }
    int count() const { return total; }
    enum class Wording { English, Translated };
    QString describe(Wording wording = Wording::English) const;

private:
    // (crashed, code) -> how often
    QMap<QPair<bool, int>, int> ways;
    int total = 0;
};

#endif // ENGINEENDS_H
