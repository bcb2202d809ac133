#include "diagnosticsarchive.h"

#include "bundlemodule.h"

namespace
{

// The module writes the archive's bytes through write(target, data, size),
// which returns false once writing failed.
using WriteBytes = bool (*)(void* target, const char* data, qint64 size);
using WriteArchive = void (*)(WriteBytes write, void* target,
                              const QList<DiagnosticsArchive::Member>& members, QString* error);

bool writeBytes(void* target, const char* data, qint64 size)
{
    return static_cast<AtomicFileWriter*>(target)->write(data, size);
}

} // namespace

QString DiagnosticsArchive::write(const QString& path, const QList<Member>& members,
                                  AtomicFileWriter::Existing existing)
{
    QString error;
    const auto writeArchive = reinterpret_cast<WriteArchive>(BundleModule::resolve(
        QStringLiteral("toskal-diagnosticsarchive"), "toskalWriteDiagnosticsArchive", &error));
    if (!writeArchive)
        return error;
    AtomicFileWriter file(path, existing);
    if (!file.open())
        return file.errorString();
    writeArchive(writeBytes, &file, members, &error);
    // The writer's own reason (a full disk, say) says more than the
    // archive library's.
    if (!file.errorString().isEmpty())
        return file.errorString();
    if (!error.isEmpty())
        return error;
    if (!file.commit())
        return file.errorString();
    return QString();
}
