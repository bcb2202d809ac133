#include "statusnotifieritemfactory.h"

#include "bundlemodule.h"

#include <QDebug>

MakeStatusNotifierItem StatusNotifierItemFactory::load()
{
    // Resolved once; the module stays loaded while items of it may live.
    static const MakeStatusNotifierItem make = [] {
        QString error;
        auto function = reinterpret_cast<MakeStatusNotifierItem>(
            BundleModule::resolve(QStringLiteral("toskal-statusnotifieritem"), functionName(), &error));
        if (!function)
            qDebug().noquote() << "No status notifier item:" << error;
        return function;
    }();
    return make;
}
