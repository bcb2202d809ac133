/*
 * Shows log text in a scene loaded from resources and keeps its document to a bounded number of
 * lines. Text goes in through the root's appendText function; the document's block count signal
 * then triggers the trimming, from the event loop rather than inside the edit.
 */
#include "logwindow.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

LogWindow::LogWindow(QWidget*)
    : QQmlApplicationEngine(nullptr)
{
    load(QUrl(QStringLiteral("qrc:/qml/LogWindow.qml")));

    QObject* text = root() ? root()->findChild<QObject*>(QStringLiteral("logText")) : nullptr;
    if (auto* textDocument = text ? text->property("textDocument").value<QQuickTextDocument*>() : nullptr) {
        document = textDocument->textDocument();
        // After the append that passed the limit has been laid out.
        connect(
            document, &QTextDocument::blockCountChanged, this,
            [this](int lines) {
                // The slack of trimBatch lines lets one removal serve many appends, instead of one
                // removal for each line over the limit.
                if (lines > maximumLines + trimBatch)
                    dropOldestLines();
            },
            Qt::QueuedConnection);
    }
}

void LogWindow::dropOldestLines()
{
    // Counted anew, because several queued calls may be pending and the first already trims for
    // all; the later ones find no excess.
    const int excess = document->blockCount() - maximumLines;
    if (excess <= 0)
        return;
    QTextCursor cursor(document);
    // A new cursor stands at position 0, so this selects blocks 0 to excess - 1 whole. With a
    // limit of 1000 and 1100 blocks, the first 100 go.
    cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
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
