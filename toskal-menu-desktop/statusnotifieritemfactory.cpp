/*
 * Looks up the item-making function in a library beside the application and remembers the result,
 * a failed lookup included; callers get null in that case.
 */
#include "statusnotifieritemfactory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>

MakeStatusNotifierItem StatusNotifierItemFactory::load()
{
    // Resolved once; the module stays loaded while items of it may live.
    static const MakeStatusNotifierItem make = [] {
        // Destroying this local QLibrary does not unload the library.
        QLibrary module(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/../Frameworks/toskal-statusnotifieritem"));
        auto function = reinterpret_cast<MakeStatusNotifierItem>(module.resolve(functionName()));
        if (!function)
            qDebug().noquote() << "No status notifier item:" << module.errorString();
        return function;
    }();
    return make;
}
