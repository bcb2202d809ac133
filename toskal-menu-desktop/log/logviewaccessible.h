#ifndef LOGVIEWACCESSIBLE_H
#define LOGVIEWACCESSIBLE_H

#include <QAccessibleObject>

class LogView;

// What screen readers see of the log view: a read-only, multi-line text
// whose content is the lines held, readable through the text interface
// (by character, word or line). The view draws its lines itself, so the
// toolkit's own description of a scene item would show an empty box.
class LogViewAccessible : public QAccessibleObject, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView* view);

    // For QAccessible::installFactory: answers for LogView objects only.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QWindow* window() const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LogView* view() const;
};

#endif // LOGVIEWACCESSIBLE_H
