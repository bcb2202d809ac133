/*
 * Supplies both sides of a comparison: the names tar finds in an archive and the names a complete
 * one holds. Both lists are sorted the same way, so they can be compared directly whatever order
 * the archive was written in.
 */
#include "diagnosticsmembers.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace DiagnosticsMembers
{

QStringList of(const QString& archive)
{
    QProcess tar;
    // tar prints names outside ASCII as they are only under a UTF-8 locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tar.setProcessEnvironment(environment);
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive});
    // A timeout, a crash or a nonzero exit gives a one-entry list with tar's error text, so a
    // failure differs from an empty archive.
    if (!tar.waitForFinished(90000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return {QStringLiteral("(tar failed: %1)").arg(QString::fromUtf8(tar.readAllStandardError()))};
    QStringList names =
        QString::fromUtf8(tar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QStringList expected(const QString& folder, int extraLogs)
{
    QStringList names{QStringLiteral("config/toskal.conf"),   QStringLiteral("engine-output.txt"),
                      QStringLiteral("login-item.desktop"),   QStringLiteral("logs/Toskal.log"),
                      QStringLiteral("pensettings.ini"),      QStringLiteral("supervisor.txt"),
                      QStringLiteral("system.txt"),           QStringLiteral("user.ini"),
                      QStringLiteral("working-directory.txt")};
    for (int i = 1; i <= extraLogs; ++i)
        names.append(QStringLiteral("logs/Toskal.log.%1").arg(i));
    for (QString& name : names)
        name.prepend(folder + QLatin1Char('/'));
    // Must follow the appends; the order is textual, so with extraLogs 10 "Toskal.log.10" comes
    // before "Toskal.log.2".
    names.sort();
    return names;
}

} // namespace DiagnosticsMembers
