#ifndef MODEPROGRAMSTANDINS_H
#define MODEPROGRAMSTANDINS_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for the processor-mode programs "EnableCpuIdleMode.exe" and
// "DisableCpuIdleMode.exe", first on the search path of this process (and of
// the programs it starts) from the moment this object exists. Each run
// appends its program's name to a record, one line per run.
class ModeProgramStandIns
{
public:
    // With a tag variable, each line starts with that environment variable's
    // value as the program found it, and a blank: a run that comes late still
    // tells which step of a test caused it.
    explicit ModeProgramStandIns(const QString& tagVariable = QString());

    ModeProgramStandIns(const ModeProgramStandIns&) = delete;
    ModeProgramStandIns& operator=(const ModeProgramStandIns&) = delete;

    // The programs are in place and on the search path.
    bool isReady() const { return ready; }
    QString recordPath() const;
    // The recorded lines, oldest first.
    QStringList started() const;
    // Runs of one program.
    int count(const QString& program) const;
    // Begins the record afresh.
    void clear();

    static const QStringList programs;

private:
    QTemporaryDir folder;
    bool ready = false;
};

#endif // MODEPROGRAMSTANDINS_H
