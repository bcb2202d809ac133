/*
 * Answers accessibility queries about a log view by asking the view afresh on each call, so
 * nothing is cached here. The factory function makes the object for a view, and interface_cast()
 * then opens the text interface on it. Offsets in that interface count into the one string
 * view()->text() returns, and the selection, length and substring methods all rely on this.
 */
#include "logviewaccessible.h"

#include "logview.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <tuple>

LogViewAccessible::LogViewAccessible(LogView* view)
    : QAccessibleObject(view)
{
}

QAccessibleInterface* LogViewAccessible::create(const QString& className, QObject* object)
{
    // Null tells the toolkit that this factory has no answer for the object. The qobject_cast
    // check is what makes the static_cast below valid.
    if (className == QLatin1String("LogView") && qobject_cast<LogView*>(object))
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

LogView* LogViewAccessible::view() const
{
    // The cast holds because the constructor accepts nothing but a LogView.
    return static_cast<LogView*>(object());
}

QAccessibleInterface* LogViewAccessible::parent() const
{
    QQuickItem* parentItem = view()->parentItem();
    QQuickWindow* quickWindow = view()->window();
    // The window's content item is not in the tree: the window stands for it.
    if (!parentItem || (quickWindow && parentItem == quickWindow->contentItem()))
        return quickWindow ? QAccessible::queryAccessibleInterface(quickWindow) : nullptr;
    return QAccessible::queryAccessibleInterface(parentItem);
}

QWindow* LogViewAccessible::window() const
{
    return view()->window();
}

QRect LogViewAccessible::rect() const
{
    const QQuickWindow* quickWindow = view()->window();
    if (!quickWindow)
        return {};
    // Scene coordinates are the window's own, so mapToGlobal() can take the mapped corner to the
    // screen.
    const QRectF inScene = view()->mapRectToScene(QRectF(0, 0, view()->width(), view()->height()));
    return QRect(quickWindow->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize());
}

QAccessible::Role LogViewAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State LogViewAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    state.focused = view()->hasActiveFocus();
    state.invisible = !view()->isVisible();
    return state;
}

QString LogViewAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return QCoreApplication::translate("LogView", "Log lines");
    case QAccessible::Description:
        return QCoreApplication::translate("LogView", "The application's most recent log lines, newest last");
    case QAccessible::Value:
        return view()->text();
    default:
        return {};
    }
}

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The explicit cast matters: with two base classes, the text interface lies at another address
    // than the object, and void* would lose that adjustment.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleObject::interface_cast(type);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    // Any other index reports the empty range 0 to 0, as the view has one selection at most.
    if (selectionIndex == 0)
        std::tie(*startOffset, *endOffset) = view()->selectionOffsets();
}

int LogViewAccessible::selectionCount() const
{
    const std::pair<int, int> offsets = view()->selectionOffsets();
    return offsets.first == offsets.second ? 0 : 1;
}

QString LogViewAccessible::text(int startOffset, int endOffset) const
{
    const QString all = view()->text();
    // A negative or too large end means the end of the text: with 10 characters, (4, -1) gives the
    // last 6 and (12, 20) gives an empty string.
    if (endOffset < 0 || endOffset > all.size())
        endOffset = all.size();
    startOffset = qBound(0, startOffset, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int LogViewAccessible::characterCount() const
{
    return view()->text().size();
}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
