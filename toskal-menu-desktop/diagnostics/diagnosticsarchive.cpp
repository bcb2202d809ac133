#include "diagnosticsarchive.h"

#include "bundlemodule.h"
#include "logfile.h"

#include <QDebug>

namespace
{

// The module writes the archive's bytes through write(target, data, size),
// which returns false once writing failed.
using WriteBytes = bool (*)(void* target, const char* data, qint64 size);
using WriteArchive = void (*)(WriteBytes write, void* target,
                              const QList<DiagnosticsArchive::Member>& members, QString* error);

struct Target {
    AtomicFileWriter* file;
    const SaveTicket* ticket;
};

bool writeBytes(void* to, const char* data, qint64 size)
{
    const auto* target = static_cast<Target*>(to);
    // A withdrawn save stops here; the library then gives up.
    if (target->ticket && target->ticket->isWithdrawn())
        return false;
    return target->file->write(data, size);
}

} // namespace

QString DiagnosticsArchive::write(const QString& path, const QList<Member>& members,
                                  AtomicFileWriter::Existing existing, SaveTicket* ticket)
{
    QString error;
    const auto writeArchive = reinterpret_cast<WriteArchive>(BundleModule::resolve(
        QStringLiteral("toskal-diagnosticsarchive"), "toskalWriteDiagnosticsArchive", &error));
    if (!writeArchive)
        return error;
    AtomicFileWriter file(path, existing);
    file.setJournalFolder(journalFolder());
    if (!file.open())
        return file.errorString();
    Target target{&file, ticket};
    writeArchive(writeBytes, &target, members, &error);
    if (ticket && ticket->isWithdrawn())
        return SaveTicket::withdrawnReason();
    // The writer's own reason (a full disk, say) says more than the
    // archive library's.
    if (!file.errorString().isEmpty())
        return file.errorString();
    if (!error.isEmpty())
        return error;
    if (!file.sync())
        return file.errorString();
    if (ticket && !ticket->beginPlacing())
        return SaveTicket::withdrawnReason();
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString DiagnosticsArchive::journalFolder()
{
    return LogFile::defaultFolder() + QStringLiteral("/unfinished-saves");
}

void DiagnosticsArchive::removeUnfinished()
{
    for (const QString& path : AtomicFileWriter::removeLeftovers(journalFolder()))
        qDebug().noquote() << "Removed" << path << "that a diagnostics save left when it was cut short";
}
