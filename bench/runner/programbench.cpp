/*
 * Starts a benchmark program in a temporary sandbox, waits for it up to a time limit and turns its
 * result file into samples grouped by figure name. The sandbox lives only as long as run(), so the
 * figures and the end of the program's output are copied into members before it returns. Callers
 * read the figures after run() has returned true, or the error text otherwise.
 */
#include "programbench.h"

#include "childprogram.h"
#include "sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

ProgramBench::ProgramBench(QString program, QStringList extraArguments, int timeoutSeconds)
    : program(std::move(program))
    , extraArguments(std::move(extraArguments))
    , timeoutSeconds(timeoutSeconds)
{
}

bool ProgramBench::run()
{
    Sandbox sandbox;
    if (!sandbox.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    const QString resultFile = sandbox.path(QStringLiteral("results"));
    const QString outputFile = sandbox.path(QStringLiteral("output"));
    QStringList arguments{QStringLiteral("--results"), resultFile};
    // The loop variable is a copy because replace() changes the string in place.
    // "{sandbox}/tool-starts" becomes a path in this run's folder, which the caller cannot know
    // beforehand.
    for (QString argument : extraArguments)
        arguments << argument.replace(QStringLiteral("{sandbox}"), sandbox.path(QString()));

    // Declared after the sandbox and so destroyed before it, while the folder still exists.
    ChildProgram child;
    if (!child.start(program, arguments, sandbox.environment(), QFileInfo(program).absolutePath(),
                     outputFile)) {
        failure = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    const bool ended = child.waitForExit(timeoutSeconds * 1000);
    // Called after a timeout as well, so the program is dealt with before its files are read.
    child.stop();

    QFile results(resultFile);
    if (results.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&results);
        while (!in.atEnd()) {
            // "status-latency-ms 12.5" adds 12.5 to that figure, and repeated names build up one
            // set of samples. A line without exactly two fields, or whose second field is no
            // number, is skipped.
            const QStringList fields = in.readLine().split(QLatin1Char(' '));
            bool ok = false;
            const double value = fields.value(1).toDouble(&ok);
            if (fields.size() == 2 && ok)
                figures[fields.at(0)].append(value);
        }
    }
    // Checked after the results are read, so figures written before a failure stay in the map even
    // though run() returns false.
    if (!ended || child.exitCode() != 0) {
        QFile output(outputFile);
        output.open(QIODevice::ReadOnly);
        // The last 3000 bytes are kept, since a program's final messages tell most about why it
        // ended.
        failure = QStringLiteral("%1 %2; the end of its output:\n%3")
                      .arg(QFileInfo(program).fileName(),
                           ended ? QStringLiteral("ended with code %1").arg(child.exitCode())
                                 : QStringLiteral("did not end within %1 s").arg(timeoutSeconds),
                           QString::fromLocal8Bit(output.readAll().right(3000)));
        return false;
    }
    return true;
}
