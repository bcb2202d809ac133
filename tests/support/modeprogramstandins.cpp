/*
 * Writes a small shell script per program name into a temporary folder and puts that folder first
 * on PATH. Each script appends a line to a record file there, which started() and count() read
 * back. If the folder or a script cannot be set up, the constructor returns early and ready stays
 * false.
 */
#include "modeprogramstandins.h"

#include <QFile>

const QStringList ModeProgramStandIns::programs{QStringLiteral("EnableCpuIdleMode.exe"),
                                                QStringLiteral("DisableCpuIdleMode.exe")};

ModeProgramStandIns::ModeProgramStandIns(const QString& tagVariable)
{
    if (!folder.isValid())
        return;
    // The shell expands the variable at each run: with tagVariable STEP set to 3, the line reads
    // "3 EnableCpuIdleMode.exe".
    const QByteArray tag = tagVariable.isEmpty() ? QByteArray() : "$" + tagVariable.toUtf8() + " ";
    // No command substitution: a fork refused to the shell under load would
    // write an empty line, not the program's name.
    const QByteArray script = "#!/bin/sh\necho \"" + tag + "${0##*/}\" >> '" + recordPath().toUtf8() + "'\n";
    for (const QString& name : programs) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            return;
        // Closed before it can be run, as Linux refuses to execute a file open for writing.
        file.close();
        if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
    }
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + qgetenv("PATH"));
    ready = true;
}

QString ModeProgramStandIns::recordPath() const
{
    return folder.filePath(QStringLiteral("started"));
}

QStringList ModeProgramStandIns::started() const
{
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int ModeProgramStandIns::count(const QString& program) const
{
    int runs = 0;
    // The blank before the name keeps a longer name with the same ending from matching.
    for (const QString& line : started())
        runs += line == program || line.endsWith(QLatin1Char(' ') + program) ? 1 : 0;
    return runs;
}

void ModeProgramStandIns::clear()
{
    QFile::remove(recordPath());
}
