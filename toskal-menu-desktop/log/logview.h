#ifndef LOGVIEW_H
#define LOGVIEW_H

#include "loglinepainter.h"
#include "loglines.h"
#include "logselection.h"
#include "logviewport.h"

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPointF>
#include <QQuickPaintedItem>

#include <utility>

// A read-only view of many log lines. Only the lines on screen are laid out
// and drawn, so adding a line costs the same however many are held, and the
// memory is the text itself. The reader scrolls with the wheel, the keys or
// the scroll bars of the scene; while the view shows the newest line it
// follows the lines that come in. Text is selected with the mouse (across
// lines, a word by double click, a line by triple click) or all at once with
// Ctrl+A, and copied with Ctrl+C.
class LogView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY colorsChanged)
    Q_PROPERTY(
        QColor selectedTextColor READ selectedTextColor WRITE setSelectedTextColor NOTIFY colorsChanged)
    // Where the view lies in the whole text, in pixels, as a flickable
    // would say it; a scroll bar binds to these and writes contentX/Y.
    Q_PROPERTY(qreal contentX READ contentX WRITE setContentX NOTIFY viewChanged)
    Q_PROPERTY(qreal contentY READ contentY WRITE setContentY NOTIFY viewChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY viewChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY viewChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY viewChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY viewChanged)
    // True while the newest line is in view: new lines keep it there.
    Q_PROPERTY(bool followsNewest READ followsNewest NOTIFY viewChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // All lines held, joined by line feeds. Built on each read.
    Q_PROPERTY(QString text READ text)

public:
    explicit LogView(QQuickItem* parent = nullptr);
    ~LogView() override;

    // Adds text as one line per line feed; the oldest lines go once a bound
    // is passed.
    Q_INVOKABLE void append(const QString& text);
    Q_INVOKABLE void selectAll();
    // Puts the selected text on the clipboard.
    Q_INVOKABLE void copy();

    void setLimits(int maximumLines, qint64 maximumCharacters);

    QFont font() const { return textFont; }
    void setFont(const QFont& font);
    QColor color() const { return textColor; }
    void setColor(const QColor& color);
    QColor selectionColor() const { return highlightColor; }
    void setSelectionColor(const QColor& color);
    QColor selectedTextColor() const { return highlightedTextColor; }
    void setSelectedTextColor(const QColor& color);

    qreal contentX() const { return viewport.x(); }
    void setContentX(qreal x);
    qreal contentY() const { return viewport.y(); }
    void setContentY(qreal y);
    qreal contentWidth() const { return viewport.contentWidth(); }
    qreal contentHeight() const { return viewport.contentHeight(); }
    qreal lineHeight() const { return viewport.rowHeight(); }
    int lineCount() const { return lines.count(); }
    bool followsNewest() const { return viewport.following(); }
    QString selectedText() const;
    QString text() const;
    // Where the selection lies in text(), as character offsets [start, end);
    // equal when nothing is selected.
    std::pair<int, int> selectionOffsets() const;

    void paint(QPainter* painter) override;

signals:
    void fontChanged();
    void colorsChanged();
    void viewChanged();
    void selectionChanged();

protected:
    void updatePolish() override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    using Place = LogSelection::Place;
    using Unit = LogSelection::Unit;

    void changed();

    Place placeAt(const QPointF& point);
    void startSelection(Unit unit, const QPointF& point);
    void selectTo(const QPointF& point);
    // Shows the selection anew when it has changed.
    void selectionMoved(bool moved);
    bool hasSelection() const { return !selection.isEmpty(); }
    void keepSelectionInHeldLines();
    void offerSelection();

    LogLines lines;
    LogViewport viewport;
    LogLinePainter linePainter;
    QFont textFont;
    QColor textColor;
    QColor highlightColor;
    QColor highlightedTextColor;

    LogSelection selection;
    bool selecting = false;
    QPointF lastMousePoint;
    QBasicTimer dragScroll;
    QElapsedTimer sinceDoubleClick;
    QPointF doubleClickPoint;
};

#endif // LOGVIEW_H
