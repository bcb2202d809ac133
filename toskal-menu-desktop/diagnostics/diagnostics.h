#ifndef DIAGNOSTICS_H
#define DIAGNOSTICS_H

#include "atomicfilewriter.h"
#include "diagnosticsarchive.h"
#include "enginestatus.h"
#include "saveticket.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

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
        int shownStatus = EngineStatus::Unknown;
        int listenerStatus = EngineStatus::Unknown;
        int lastAction = -1;
        bool engineRunning = false;
        bool givenUp = false;
        bool couldNotStart = false;
        QString failure;
        QStringList engineOutput;
        // The platform plug-in and the screens, read on the user interface
        // thread.
        QStringList display;
    };

    // The state of this process's supervisor, status listener and scene.
    static SupervisorState currentState(int shownStatus);

    // Files that others write (the status file, the settings files) are
    // taken only when they are regular files, and only as far as their own
    // readers read them; none of the reads can block. Runs on any thread.
    static QList<DiagnosticsArchive::Member> collect(const SupervisorState& state);
    // Checks the target, collects and writes; returns an empty string on
    // success, otherwise what went wrong. Runs on any thread; a save whose
    // ticket (where given) is withdrawn stops and leaves no file.
    static QString save(const QString& path, const SupervisorState& state,
                        AtomicFileWriter::Existing existing, SaveTicket* ticket = nullptr);

    // Why the archive may not be written to path (as given by the user, made
    // absolute by the caller), or an empty string when it may.
    static QString checkTarget(const QString& path, AtomicFileWriter::Existing existing);
    // "Toskal-diagnostics-<date>-<time>.tar.gz" in the documents folder.
    static QString defaultPath();
};

#endif // DIAGNOSTICS_H
