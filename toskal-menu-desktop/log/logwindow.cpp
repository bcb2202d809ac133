/*
 * Loads the log scene and forwards calls to its root object by function name. The view type is
 * registered first, because loading the scene resolves its types. If the scene fails to load there
 * is no root, and the calls then do nothing.
 */
#include "logwindow.h"

#include "logview.h"
#include "logviewaccessible.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

namespace
{

void registerLogView()
{
    // Function-local statics run once, however many windows are made. installFactory() returns
    // nothing, so the comma expression below supplies a value to initialise with.
    static const int registered = qmlRegisterType<LogView>("Toskal.Log", 1, 0, "LogView");
    Q_UNUSED(registered)
    // Screen readers read the lines the view draws itself.
    static const bool readable = (QAccessible::installFactory(LogViewAccessible::create), true);
    Q_UNUSED(readable)
}

} // namespace

LogWindow::LogWindow(QWidget*)
    : QQmlApplicationEngine(nullptr)
{
    registerLogView();
    load(QUrl(QStringLiteral("qrc:/qml/LogWindow.qml")));
    if (auto* view = root() ? root()->findChild<LogView*>(QStringLiteral("logText")) : nullptr)
        view->setLimits(maximumLines, maximumCharacters);
}

QObject* LogWindow::root() const
{
    const QList<QObject*> roots = rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

void LogWindow::appendText(QString text)
{
    if (QObject* window = root())
        QMetaObject::invokeMethod(window, "appendText", Qt::QueuedConnection,
                                  Q_ARG(QVariant, QVariant(text)));
}

void LogWindow::show()
{
    // With no connection type given, the call is direct on the window's own thread and queued from
    // another.
    if (QObject* window = root())
        QMetaObject::invokeMethod(window, "show");
}

void LogWindow::hide()
{
    if (QObject* window = root())
        QMetaObject::invokeMethod(window, "hide");
}

bool LogWindow::isVisible()
{
    // This false stands when there is no root to ask.
    QVariant visible = false;
    if (QObject* window = root())
        QMetaObject::invokeMethod(window, "isVisible", Qt::DirectConnection, Q_RETURN_ARG(QVariant, visible));
    return visible.toBool();
}
