/*
 * Finds a function by name in a library under the Frameworks folder beside the program's own; the
 * local QLibrary's end does not unload it.
 */
#include "bundlemodule.h"

#include <QCoreApplication>
#include <QLibrary>

QFunctionPointer BundleModule::resolve(const QString& module, const char* function, QString* error)
{
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/../Frameworks/") + module);
    const QFunctionPointer resolved = library.resolve(function);
    if (!resolved && error)
        *error = library.errorString();
    return resolved;
}
