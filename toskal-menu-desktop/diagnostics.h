#ifndef DIAGNOSTICS_H
#define DIAGNOSTICS_H

#include "diagnosticsarchive.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a user sends in when the engine misbehaves, gathered into one archive:
// the log files, the engine's last lines, the engine configuration, the user
// settings, the status file, the working directory's file list, the login
// item entry, the supervisor's state, and the versions and setting of the
// program. Nothing else.
class Diagnostics
{
public:
    // Known only inside the running application.
    struct SupervisorState {
        bool known = false;
        int restartCount = 0;
        int shownStatus = -99;
        int listenerStatus = -99;
        int lastAction = -1;
        bool engineRunning = false;
        bool givenUp = false;
        bool couldNotStart = false;
        QString failure;
        QStringList engineOutput;
    };

    // The state of this process's supervisor, status listener and scene.
    static SupervisorState currentState(int shownStatus);

    static QList<DiagnosticsArchive::Member> collect(const SupervisorState& state);
    // Checks the target, collects and writes; returns an empty string on
    // success, otherwise what went wrong.
    static QString save(const QString& path, const SupervisorState& state);

    // Why the archive may not be written to path (as given by the user, made
    // absolute by the caller), or an empty string when it may.
    static QString checkTarget(const QString& path);
    // "Toskal-diagnostics-<date>-<time>.tar.gz" in the documents folder.
    static QString defaultPath();
};

#endif // DIAGNOSTICS_H
