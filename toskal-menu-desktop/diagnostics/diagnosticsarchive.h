#ifndef DIAGNOSTICSARCHIVE_H
#define DIAGNOSTICSARCHIVE_H

#include "atomicfilewriter.h"
#include "saveticket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One compressed tar archive (.tar.gz) of in-memory files, written through
// libarchive so that any tar reads it. It reaches the target whole or not at
// all (AtomicFileWriter): a reader never sees half an archive, a link in the
// target's place is replaced, not followed, and a failed write leaves what
// was there.
class DiagnosticsArchive
{
public:
    struct Member {
        QString name; // relative path inside the archive, '/' separated
        QByteArray data;
        QDateTime modified;
    };

    // Returns an empty string on success, otherwise what went wrong. A save
    // whose ticket (where given) is withdrawn stops and leaves no file.
    static QString write(const QString& path, const QList<Member>& members,
                         AtomicFileWriter::Existing existing, SaveTicket* ticket = nullptr);

    // Where each archive being written is recorded until it is in place or
    // removed: "unfinished-saves" in the state folder.
    static QString journalFolder();
    // Removes the new files that saves of processes killed mid-save left
    // beside their targets, and logs each. At the start of the instance.
    static void removeUnfinished();
};

#endif // DIAGNOSTICSARCHIVE_H
