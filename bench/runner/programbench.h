#ifndef PROGRAMBENCH_H
#define PROGRAMBENCH_H

#include "samples.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Runs one benchmark program in a sandbox of its own and collects the
// figures it writes ("<figure> <value>" lines in its result file).
class ProgramBench
{
public:
    // extraArguments may use "{sandbox}" for a path inside the sandbox.
    ProgramBench(QString program, QStringList extraArguments, int timeoutSeconds);
    bool run();
    QString error() const { return failure; }

    Samples figure(const QString& name) const { return figures.value(name); }
    bool has(const QString& name) const { return figures.contains(name); }

private:
    QString program;
    QStringList extraArguments;
    int timeoutSeconds;
    QMap<QString, Samples> figures;
    QString failure;
};

#endif // PROGRAMBENCH_H
