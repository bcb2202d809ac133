#ifndef LOGVIEWPORT_H
#define LOGVIEWPORT_H

#include <QPointF>
#include <QSizeF>

class LogLines;
class QFont;
class QKeyEvent;
class QWheelEvent;

// Where the log view lies over its lines: the height of a row and the width
// of a character in the view's font, the scroll position in pixels within
// the whole text, and whether the view keeps the newest line in sight. It
// scrolls as the reader asks: by keys, by the wheel, or by a drag past an
// edge. Nothing here draws or signals; the view shows each change.
class LogViewport
{
public:
    // Room between the edges of the view and the text.
    static constexpr qreal padding = 4;

    explicit LogViewport(const LogLines& lines);

    // Takes the font's rows and characters, keeping the line at the top in
    // place (or the newest line in view, while it is followed).
    void setFont(const QFont& font);
    void setSize(const QSizeF& size) { viewSize = size; }
    // The natural width of the widest line in view, which may be wider than
    // its characters would say.
    void setWidestInView(qreal width) { widestInView = width; }

    bool hasFont() const { return rows > 0; }
    qreal rowHeight() const { return rows; }
    qreal characterWidth() const { return characters; }
    qreal x() const { return scrollX; }
    qreal y() const { return scrollY; }
    bool following() const { return follows; }

    qreal contentWidth() const;
    qreal contentHeight() const;
    qreal maximumX() const;
    qreal maximumY() const;

    // Lines in view, [first, last]; none when first > last.
    qint64 firstLineInView() const;
    qint64 lastLineInView() const;
    // Where a line's row begins, in the view's coordinates.
    QPointF originOf(qint64 number) const;
    // The row under a point of the view, counted from the oldest line held:
    // below zero above it, count() or more below the newest.
    qreal rowAt(qreal viewY) const;
    // A point's distance from the start of the text in its row.
    qreal textX(qreal viewX) const { return viewX + scrollX - padding; }

    // Scrolls as the reader asked: following resumes at the bottom only.
    void scrollTo(qreal x, qreal y);
    void scrollToNewest();
    // Keeps the text in view where it is while older lines go above it.
    void linesDropped(int count);
    // Back within the text after a change of lines or size; at the bottom
    // while following, unless the place is held (a selection is dragged).
    void settle(bool holdPlace);

    // Scrolls for a key that moves the view; false for any other key.
    bool scrollForKey(const QKeyEvent* event);
    void scrollForWheel(const QWheelEvent* event);
    // Scrolls on toward a point past an edge of the view: the farther past,
    // the faster; at least a row at a time.
    void scrollToward(const QPointF& point);

private:
    const LogLines& lines;
    QSizeF viewSize;
    qreal rows = 0;
    qreal characters = 0;
    qreal widestInView = 0;
    qreal scrollX = 0;
    qreal scrollY = 0;
    bool follows = true;
};

#endif // LOGVIEWPORT_H
