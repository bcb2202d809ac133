/*
 * Runs the probe program as a child process and turns the outcome into one byte string: its
 * printed answer, or a text saying what failed.
 */
#include "familyprobe.h"

#include <QCoreApplication>
#include <QProcess>

QString familyProbeProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/toskal-family-probe");
}

QByteArray askFamilyProbe(const QProcessEnvironment& environment, const QStringList& runAs)
{
    QStringList command = runAs;
    command << familyProbeProgram();
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // Without runAs, first() is the probe's own path and mid(1) is empty; otherwise the path is
    // the last argument.
    probe.start(command.first(), command.mid(1));
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished(10000);
        return "no answer: " + probe.errorString().toUtf8();
    }
    const QByteArray answer = probe.readAllStandardOutput().trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return "failed (" + QByteArray::number(probe.exitCode()) + "): " + answer + ' ' +
               probe.readAllStandardError();
    return answer;
}
