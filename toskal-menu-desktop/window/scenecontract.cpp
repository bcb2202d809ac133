/*
 * Gives QML the engine's status and command codes as names it can read but not instantiate.
 */
#include "scenecontract.h"

#include "enginestatus.h"
#include "sdkhelper.h"

#include <QtQml>

void SceneContract::registerTypes()
{
    // A static local is initialised once, so repeated calls register nothing again.
    static const bool registered = [] {
        const QString reason = QStringLiteral("names codes only");
        qmlRegisterUncreatableMetaObject(EngineStatus::staticMetaObject, Module, 1, 0, "EngineStatus",
                                         reason);
        qmlRegisterUncreatableType<SdkHelper>(Module, 1, 0, "Command", reason);
        return true;
    }();
    Q_UNUSED(registered)
}
