#ifndef DIAGNOSTICSARCHIVE_H
#define DIAGNOSTICSARCHIVE_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One compressed tar archive (.tar.gz) of in-memory files, written through
// libarchive so that any tar reads it. The archive replaces the target file
// in one step: a reader never sees half an archive, and a link in the target's
// place is replaced, not followed.
class DiagnosticsArchive
{
public:
    struct Member {
        QString name; // relative path inside the archive, '/' separated
        QByteArray data;
        QDateTime modified;
    };

    // Returns an empty string on success, otherwise what went wrong.
    static QString write(const QString& path, const QList<Member>& members);
};

#endif // DIAGNOSTICSARCHIVE_H
