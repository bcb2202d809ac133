#include "logwindow.h"

#include <QQuickTextDocument>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

LogWindow::LogWindow(QWidget*)
    : QQmlApplicationEngine(nullptr)
{
    load(QUrl(QStringLiteral("qrc:/qml/LogWindow.qml")));

    // The document drops its oldest lines by itself once the limit is
    // reached, so appending stays cheap however long the application runs.
    if (QObject* text = root() ? root()->findChild<QObject*>(QStringLiteral("logText")) : nullptr) {
        if (auto* document = text->property("textDocument").value<QQuickTextDocument*>())
            document->textDocument()->setMaximumBlockCount(maximumLines);
    }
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
    QVariant visible = false;
    if (QObject* window = root())
        QMetaObject::invokeMethod(window, "isVisible", Qt::DirectConnection, Q_RETURN_ARG(QVariant, visible));
    return visible.toBool();
}
