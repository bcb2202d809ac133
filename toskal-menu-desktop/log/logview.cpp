/*
 * Joins the stored lines, the viewport, the line painter and the selection into one item and turns
 * input into changes to them. New text and scrolling end in changed(), which asks for a polish and
 * a repaint; updatePolish then measures the lines in view, settles the viewport and emits
 * viewChanged, and paint draws the result. A change of selection or colour needs only the repaint.
 * While the mouse button is down, selecting is set and new lines do not scroll the view.
 */
#include "logview.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace
{

// How often the view scrolls on while a selection is dragged past its edge.
constexpr int dragScrollIntervalMs = 50;

} // namespace

LogView::LogView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    // Unbounded until its owner says how much to keep.
    , lines(std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max())
    , viewport(lines)
    , linePainter(lines)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    setCursor(Qt::IBeamCursor);
    // Opaque painting promises that every pixel is covered; the fill colour does that where no
    // text is drawn.
    setOpaquePainting(true);
    setFillColor(Qt::white);
    const QPalette palette = QGuiApplication::palette();
    textColor = palette.color(QPalette::Text);
    highlightColor = palette.color(QPalette::Highlight);
    highlightedTextColor = palette.color(QPalette::HighlightedText);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
}

LogView::~LogView() = default;

void LogView::append(const QString& text)
{
    const int dropped = lines.append(text);
    if (dropped > 0) {
        keepSelectionInHeldLines();
        // The text in view stays where it is while older lines go above it.
        if (!viewport.following() || selecting)
            viewport.linesDropped(dropped);
    }
    // During a drag the view is held, or the text would slip away under the mouse.
    // mouseReleaseEvent catches up with the newest line.
    if (viewport.following() && !selecting)
        viewport.scrollToNewest();
    changed();
}

void LogView::setLimits(int maximumLines, qint64 maximumCharacters)
{
    const int dropped = lines.setLimits(maximumLines, maximumCharacters);
    if (dropped == 0)
        return;
    keepSelectionInHeldLines();
    if (viewport.following())
        viewport.scrollToNewest();
    else
        viewport.linesDropped(dropped);
    changed();
}

void LogView::selectAll()
{
    if (lines.isEmpty())
        return;
    selectionMoved(selection.selectAll(lines));
    offerSelection();
}

void LogView::copy()
{
    // With nothing selected the clipboard keeps what it has.
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QString LogView::selectedText() const
{
    return selection.text(lines);
}

QString LogView::text() const
{
    if (lines.isEmpty())
        return QString();
    const qint64 last = lines.endNumber() - 1;
    return lines.text(lines.firstNumber(), 0, last, lines.length(last));
}

std::pair<int, int> LogView::selectionOffsets() const
{
    if (lines.isEmpty() || selection.isEmpty())
        return {0, 0};
    // An offset is the size of all text before the place, so finding it builds that text, at a
    // cost that grows with what lies above. With lines "ab" and "cde" and only "de" selected, the
    // text before is "ab\nc", 4 characters, and the result is {4, 6}.
    auto offsetOf = [this](LogSelection::Place place) {
        return int(lines.text(lines.firstNumber(), 0, place.line, place.column).size());
    };
    const int start = offsetOf(selection.begin());
    return {start, start + int(selectedText().size())};
}

// Look

void LogView::setFont(const QFont& font)
{
    // The second condition lets the first call through even if the font equals the one textFont
    // was made with, so the viewport and the painter do get it.
    if (font == textFont && viewport.hasFont())
        return;
    textFont = font;
    viewport.setFont(textFont);
    linePainter.setFont(textFont);
    changed();
    emit fontChanged();
}

void LogView::setColor(const QColor& color)
{
    if (color == textColor)
        return;
    textColor = color;
    // Colours are handed over at each paint and are no part of a layout, so no polish is needed.
    update();
    emit colorsChanged();
}

void LogView::setSelectionColor(const QColor& color)
{
    if (color == highlightColor)
        return;
    highlightColor = color;
    update();
    emit colorsChanged();
}

void LogView::setSelectedTextColor(const QColor& color)
{
    if (color == highlightedTextColor)
        return;
    highlightedTextColor = color;
    update();
    emit colorsChanged();
}

// Scrolling

void LogView::setContentX(qreal x)
{
    // The other coordinate is passed back as it is. viewChanged is not emitted here but by the
    // polish that follows.
    viewport.scrollTo(x, viewport.y());
    changed();
}

void LogView::setContentY(qreal y)
{
    viewport.scrollTo(viewport.x(), y);
    changed();
}

void LogView::changed()
{
    // Signals and layouts once per frame, not once per line.
    polish();
    // polish() only schedules updatePolish; the repaint has to be asked for separately.
    update();
}

void LogView::updatePolish()
{
    const qint64 first = viewport.firstLineInView();
    const qint64 last = viewport.lastLineInView();
    // Trimmed first and measured next, which lays out any line in view that has no layout yet.
    linePainter.keepOnly(first, last);
    viewport.setWidestInView(linePainter.widest(first, last));
    // Comes after the width is known, and before the signal, so that whoever reads the properties
    // on viewChanged gets settled values.
    viewport.settle(selecting);
    emit viewChanged();
}

void LogView::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    viewport.setSize(newGeometry.size());
    // A mere move of the item leaves the same lines in view.
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

void LogView::paint(QPainter* painter)
{
    // The scene graph calls this while the GUI thread is blocked, so the lines and the layout
    // cache can be used here without a lock.
    linePainter.paint(painter, viewport, selection, {textColor, highlightColor, highlightedTextColor});
}

// Selecting

LogView::Place LogView::placeAt(const QPointF& point)
{
    // No line is held, so this is the number the next line will get. It must not be used to read a
    // line yet.
    if (lines.isEmpty())
        return {lines.firstNumber(), 0};
    const qreal row = viewport.rowAt(point.y());
    if (row < 0)
        return {lines.firstNumber(), 0};
    // Below the text the place is the end of the newest line, as above it is the start of the
    // oldest, so a drag past either edge reaches all the text there.
    if (row >= lines.count()) {
        const qint64 last = lines.endNumber() - 1;
        return {last, lines.length(last)};
    }
    const qint64 number = lines.firstNumber() + static_cast<qint64>(row);
    // Picks the gap nearest to the point: a click on the right half of a character lands after it.
    const int column = linePainter.layoutOf(number)->lineAt(0).xToCursor(viewport.textX(point.x()),
                                                                         QTextLine::CursorBetweenCharacters);
    return {number, std::clamp(column, 0, lines.length(number))};
}

void LogView::selectionMoved(bool moved)
{
    // Moving the mouse within one character often leaves both ends where they were, and then there
    // is nothing to draw or announce.
    if (!moved)
        return;
    update();
    emit selectionChanged();
}

void LogView::startSelection(Unit unit, const QPointF& point)
{
    selectionMoved(selection.start(lines, unit, placeAt(point)));
}

void LogView::selectTo(const QPointF& point)
{
    selectionMoved(selection.extendTo(lines, placeAt(point)));
}

void LogView::keepSelectionInHeldLines()
{
    // No repaint is asked for here, as both callers go on to changed().
    if (selection.keepInHeldLines(lines))
        emit selectionChanged();
}

void LogView::offerSelection()
{
    // Where the desktop has a selection of its own (middle-click pasting).
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    lastMousePoint = event->localPos();
    // Qt has no event for a triple click, so a press counts as the third when it comes soon enough
    // after a double click and near enough to it. With a drag distance of 10, a press 3 across and
    // 4 down from it counts (7), one 6 across and 5 down does not (11).
    const bool tripleClick =
        sinceDoubleClick.isValid() &&
        !sinceDoubleClick.hasExpired(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
        (lastMousePoint - doubleClickPoint).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance();
    // Used up by this press, whatever it was, so a fourth click starts a plain selection again.
    sinceDoubleClick.invalidate();
    // Selecting a line reads its length, so one must be held. In an empty log the press falls
    // through to the branches by characters, which read none.
    if (tripleClick && !lines.isEmpty()) {
        startSelection(Unit::Line, lastMousePoint);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        selectionMoved(selection.extendByCharactersTo(placeAt(lastMousePoint)));
    } else {
        startSelection(Unit::Character, lastMousePoint);
    }
    selecting = true;
    event->accept();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Finding a word reads the line's text, so an empty log has nothing to offer.
    if (event->button() != Qt::LeftButton || lines.isEmpty()) {
        event->ignore();
        return;
    }
    lastMousePoint = event->localPos();
    startSelection(Unit::Word, lastMousePoint);
    selecting = true;
    sinceDoubleClick.start();
    doubleClickPoint = lastMousePoint;
    event->accept();
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting) {
        event->ignore();
        return;
    }
    // Kept for the timer and the wheel, which move the text under a mouse that may be at rest.
    lastMousePoint = event->localPos();
    selectTo(lastMousePoint);
    // Past the edge a timer scrolls on even if the mouse stops. It is started only when idle:
    // starting it anew on every move would keep putting off its next tick.
    const bool outside = !QRectF(0, 0, width(), height()).contains(lastMousePoint);
    if (outside && !dragScroll.isActive())
        dragScroll.start(dragScrollIntervalMs, this);
    else if (!outside)
        dragScroll.stop();
    event->accept();
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!selecting) {
        event->ignore();
        return;
    }
    selecting = false;
    dragScroll.stop();
    // Done once at the end of the drag rather than on each move, since it builds the whole
    // selected text.
    offerSelection();
    // Lines that came in during the drag did not scroll the view, so it catches up now.
    if (viewport.following()) {
        viewport.scrollToNewest();
        changed();
    }
    event->accept();
}

void LogView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != dragScroll.timerId()) {
        QQuickPaintedItem::timerEvent(event);
        return;
    }
    if (!selecting) {
        dragScroll.stop();
        return;
    }
    // Scrolls before selecting, because selectTo looks up the line under the mouse in the viewport
    // as it stands. The other way round, the selection would lag a step behind.
    viewport.scrollToward(lastMousePoint);
    changed();
    selectTo(lastMousePoint);
}

// Wheel and keys

void LogView::wheelEvent(QWheelEvent* event)
{
    viewport.scrollForWheel(event);
    changed();
    // The mouse has not moved but the text under it has, so the selection is brought to the line
    // now there.
    if (selecting)
        selectTo(lastMousePoint);
    event->accept();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (viewport.scrollForKey(event)) {
        changed();
    } else if (event->key() == Qt::Key_Escape && hasSelection()) {
        // Escape with nothing selected does not come here: it is ignored below and so passes on to
        // the parent item.
        selectionMoved(selection.collapse());
    } else {
        // Nothing here changes the text; other keys are not for this view.
        event->ignore();
        return;
    }
    event->accept();
}
