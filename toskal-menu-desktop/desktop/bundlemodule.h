#ifndef BUNDLEMODULE_H
#define BUNDLEMODULE_H

#include <QString>

// Modules of the bundle's Contents/Frameworks, loaded when first needed: the
// libraries behind them (several megabytes, and their own start-up work) are
// loaded only in a session that uses what they do.
namespace BundleModule
{

// The function of the module (a base name such as "toskal-diagnosticsarchive"),
// or null with error set. A loaded module stays loaded.
QFunctionPointer resolve(const QString& module, const char* function, QString* error = nullptr);

} // namespace BundleModule

#endif // BUNDLEMODULE_H
