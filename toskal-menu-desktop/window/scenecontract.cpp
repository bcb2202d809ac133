#include "scenecontract.h"

#include "enginecommands.h"
#include "enginestatus.h"

#include <QtQml>

void SceneContract::registerTypes()
{
    static const bool registered = [] {
        const QString reason = QStringLiteral("names codes only");
        qmlRegisterUncreatableMetaObject(EngineStatus::staticMetaObject, Module, 1, 0, "EngineStatus",
                                         reason);
        qmlRegisterUncreatableMetaObject(EngineCommand::staticMetaObject, Module, 1, 0, "Command", reason);
        return true;
    }();
    Q_UNUSED(registered)
}
