/*
 * Passes the archive write on to a function looked up at run time in a separate module, whose
 * error text becomes the result.
 */
#include "diagnosticsarchive.h"

#include "bundlemodule.h"

namespace
{

using WriteArchive = void (*)(const QString& path, const QList<DiagnosticsArchive::Member>& members,
                              QString* error);

} // namespace

QString DiagnosticsArchive::write(const QString& path, const QList<Member>& members)
{
    QString error;
    // The cast is unchecked, so WriteArchive must match the module function's real signature.
    const auto write = reinterpret_cast<WriteArchive>(BundleModule::resolve(
        QStringLiteral("toskal-diagnosticsarchive"), "toskalWriteDiagnosticsArchive", &error));
    if (!write)
        return error;
    write(path, members, &error);
    return error;
}
