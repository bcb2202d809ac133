/*
 * Ties the QML module's types to the objects each engine was given. The singleton factories are
 * registered once for the process, while the state objects sit in a table keyed by engine.
 * provideState fills an engine's entry, and a factory reads it back when a scene of that engine
 * first needs the singleton, so the entry has to be there by then.
 */
#include "scenecontract.h"

#include "enginecommands.h"
#include "enginestate.h"
#include "enginestatus.h"
#include "scenestate.h"

#include <QHash>
#include <QPointer>
#include <QtQml>

namespace
{

struct ProvidedState {
    // Guarded pointers: once a state object is destroyed its entry reads as null instead of
    // dangling.
    QPointer<EngineState> engineState;
    QPointer<SceneState> sceneState;
};

// Per engine: the suites run several engines in one process.
QHash<const QQmlEngine*, ProvidedState>& provided()
{
    static QHash<const QQmlEngine*, ProvidedState> states;
    return states;
}

template <typename T>
QObject* singleton(QQmlEngine* engine, QPointer<T> ProvidedState::*member)
{
    // An engine without an entry yields a default pair, so it ends in the same null branch as a
    // destroyed object.
    T* object = (provided().value(engine).*member).data();
    if (!object) {
        qWarning().noquote() << "No" << T::staticMetaObject.className() << "was given to this scene";
        return nullptr;
    }
    // The application owns it, not the scene.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace

void SceneContract::registerTypes()
{
    // The initialiser of a static runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        const QString reason = QStringLiteral("names codes only");
        qmlRegisterUncreatableMetaObject(EngineStatus::staticMetaObject, Module, 1, 0, "EngineStatus",
                                         reason);
        qmlRegisterUncreatableMetaObject(EngineCommand::staticMetaObject, Module, 1, 0, "Command", reason);
        qmlRegisterSingletonType<EngineState>(
            Module, 1, 0, "EngineState",
            [](QQmlEngine* engine, QJSEngine*) { return singleton(engine, &ProvidedState::engineState); });
        qmlRegisterSingletonType<SceneState>(Module, 1, 0, "SceneState", [](QQmlEngine* engine, QJSEngine*) {
            return singleton(engine, &ProvidedState::sceneState);
        });
        return true;
    }();
    Q_UNUSED(registered)
}

void SceneContract::provideState(QQmlEngine* engine, EngineState* engineState, SceneState* sceneState)
{
    // Connected only for an engine's first entry; a second call just replaces the pair. Without
    // the removal, a later engine allocated at the same address would find the old entry.
    if (!provided().contains(engine))
        QObject::connect(engine, &QObject::destroyed, [engine] { provided().remove(engine); });
    provided().insert(engine, {engineState, sceneState});
}
