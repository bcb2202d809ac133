/*
 * Joins paths fixed at compile time with the running program's own folder, and reports which of
 * the needed files are absent.
 */
#include "benchpaths.h"

#include <QCoreApplication>
#include <QFileInfo>

BenchPaths BenchPaths::fromBuild()
{
    BenchPaths paths;
    // Needs a QCoreApplication to exist already, so fromBuild() cannot run before it.
    paths.benchBin = QCoreApplication::applicationDirPath();
    paths.application = QStringLiteral(BENCH_APPLICATION);
    paths.reference = paths.benchBin + QStringLiteral("/bench-reference-view");
    paths.firstFrameHook = QStringLiteral(BENCH_FIRST_FRAME_HOOK);
    return paths;
}

QString BenchPaths::missing() const
{
    QStringList absent;
    for (const QString& file : {application, reference, firstFrameHook}) {
        if (!QFileInfo(file).isFile())
            absent << file;
    }
    return absent.join(QStringLiteral(", "));
}
