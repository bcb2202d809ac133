#include "logview.h"

#include <QClipboard>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Room between the edges of the view and the text.
constexpr qreal padding = 4;
// A line is laid out as one row, however long.
constexpr qreal unlimitedWidth = 1e6;
// How often the view scrolls on while a selection is dragged past its edge.
constexpr int dragScrollIntervalMs = 50;

} // namespace

LogView::LogView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    // Unbounded until its owner says how much to keep.
    , lines(std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max())
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    setCursor(Qt::IBeamCursor);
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
        if (!following || selecting)
            scrollY = std::max<qreal>(0, scrollY - dropped * rowHeight);
    }
    if (following && !selecting)
        scrollY = maximumContentY();
    changed();
}

void LogView::setLimits(int maximumLines, qint64 maximumCharacters)
{
    const int dropped = lines.setLimits(maximumLines, maximumCharacters);
    if (dropped == 0)
        return;
    keepSelectionInHeldLines();
    scrollY = following ? maximumContentY() : std::max<qreal>(0, scrollY - dropped * rowHeight);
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
    auto offsetOf = [this](LogSelection::Place place) {
        return int(lines.text(lines.firstNumber(), 0, place.line, place.column).size());
    };
    const int start = offsetOf(selection.begin());
    return {start, start + int(selectedText().size())};
}

// Look

void LogView::setFont(const QFont& font)
{
    if (font == textFont && rowHeight > 0)
        return;
    const qint64 topLine = rowHeight > 0 ? firstLineInView() : lines.firstNumber();
    textFont = font;
    const QFontMetricsF metrics(textFont);
    // Whole pixels per row keep every row's text equally sharp.
    rowHeight = std::max<qreal>(1, std::ceil(metrics.lineSpacing()));
    characterWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    layouts.clear();
    scrollY = following
                  ? maximumContentY()
                  : std::clamp((topLine - lines.firstNumber()) * rowHeight, qreal(0), maximumContentY());
    changed();
    emit fontChanged();
}

void LogView::setColor(const QColor& color)
{
    if (color == textColor)
        return;
    textColor = color;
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

qreal LogView::contentWidth() const
{
    return std::max(lines.longestLength() * characterWidth, widestInView) + 2 * padding;
}

qreal LogView::contentHeight() const
{
    return lines.count() * rowHeight + 2 * padding;
}

qreal LogView::maximumContentX() const
{
    return std::max<qreal>(0, contentWidth() - width());
}

qreal LogView::maximumContentY() const
{
    return std::max<qreal>(0, contentHeight() - height());
}

void LogView::setContentX(qreal x)
{
    scrollTo(x, scrollY);
}

void LogView::setContentY(qreal y)
{
    scrollTo(scrollX, y);
}

void LogView::scrollTo(qreal x, qreal y)
{
    scrollX = std::clamp(x, qreal(0), maximumContentX());
    scrollY = std::clamp(y, qreal(0), maximumContentY());
    following = scrollY >= maximumContentY() - 0.5;
    changed();
}

void LogView::scrollToNewest()
{
    scrollY = maximumContentY();
    following = true;
    changed();
}

void LogView::changed()
{
    // Signals and layouts once per frame, not once per line.
    polish();
    update();
}

void LogView::updatePolish()
{
    forgetLayoutsOutOfView();
    qreal widest = 0;
    for (qint64 number = firstLineInView(); number <= lastLineInView(); ++number)
        widest = std::max(widest, layoutOf(number)->lineAt(0).naturalTextWidth());
    widestInView = widest;
    scrollX = std::clamp(scrollX, qreal(0), maximumContentX());
    scrollY = following && !selecting ? maximumContentY() : std::clamp(scrollY, qreal(0), maximumContentY());
    emit viewChanged();
}

void LogView::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

qint64 LogView::firstLineInView() const
{
    const qreal row = std::floor((scrollY - padding) / rowHeight);
    return lines.firstNumber() + std::max<qint64>(0, static_cast<qint64>(row));
}

qint64 LogView::lastLineInView() const
{
    const qreal row = std::floor((scrollY + height() - padding) / rowHeight);
    return std::min(lines.endNumber() - 1, lines.firstNumber() + static_cast<qint64>(row));
}

// Drawing

QTextLayout* LogView::layoutOf(qint64 number)
{
    const auto found = layouts.find(number);
    if (found != layouts.end())
        return found->second.get();

    QString shown = lines.line(number);
    // Each line is one row: separators that would break it show as blanks.
    if (shown.contains(QChar::LineSeparator) || shown.contains(QChar::ParagraphSeparator)) {
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    }
    auto layout = std::make_unique<QTextLayout>(shown, textFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine row = layout->createLine();
    row.setLineWidth(unlimitedWidth);
    layout->endLayout();
    return layouts.emplace(number, std::move(layout)).first->second.get();
}

void LogView::forgetLayoutsOutOfView()
{
    const qint64 first = firstLineInView();
    const qint64 last = lastLineInView();
    for (auto entry = layouts.begin(); entry != layouts.end();) {
        if (entry->first < first || entry->first > last)
            entry = layouts.erase(entry);
        else
            ++entry;
    }
}

void LogView::paint(QPainter* painter)
{
    QTextLayout::FormatRange highlight;
    highlight.format.setBackground(highlightColor);
    highlight.format.setForeground(highlightedTextColor);
    const bool selected = hasSelection();
    const Place start = selection.begin();
    const Place end = selection.end();

    painter->setPen(textColor);
    for (qint64 number = firstLineInView(); number <= lastLineInView(); ++number) {
        QTextLayout* layout = layoutOf(number);
        const QPointF origin(padding - scrollX,
                             padding + (number - lines.firstNumber()) * rowHeight - scrollY);
        QVector<QTextLayout::FormatRange> ranges;
        if (selected && start.line <= number && number <= end.line) {
            const int length = lines.length(number);
            const int from = number == start.line ? start.column : 0;
            const int to = number == end.line ? end.column : length;
            if (to > from) {
                highlight.start = from;
                highlight.length = to - from;
                ranges.append(highlight);
            }
            // The line feed is part of the selection: a blank's width of it.
            if (number < end.line) {
                const qreal x = origin.x() + layout->lineAt(0).cursorToX(length);
                painter->fillRect(QRectF(x, origin.y(), characterWidth, rowHeight), highlightColor);
            }
        }
        layout->draw(painter, origin, ranges);
    }
}

// Selecting

LogView::Place LogView::placeAt(const QPointF& point)
{
    if (lines.isEmpty())
        return {lines.firstNumber(), 0};
    const qreal row = std::floor((point.y() + scrollY - padding) / rowHeight);
    if (row < 0)
        return {lines.firstNumber(), 0};
    if (row >= lines.count()) {
        const qint64 last = lines.endNumber() - 1;
        return {last, lines.length(last)};
    }
    const qint64 number = lines.firstNumber() + static_cast<qint64>(row);
    const int column = layoutOf(number)->lineAt(0).xToCursor(point.x() + scrollX - padding,
                                                             QTextLine::CursorBetweenCharacters);
    return {number, std::clamp(column, 0, lines.length(number))};
}

void LogView::selectionMoved(bool moved)
{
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
    const bool tripleClick =
        sinceDoubleClick.isValid() &&
        !sinceDoubleClick.hasExpired(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
        (lastMousePoint - doubleClickPoint).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance();
    sinceDoubleClick.invalidate();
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
    lastMousePoint = event->localPos();
    selectTo(lastMousePoint);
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
    offerSelection();
    if (following)
        scrollToNewest();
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
    // The farther past the edge, the faster; at least a row each time.
    auto past = [this](qreal at, qreal size) -> qreal {
        const qreal beyond = at < 0 ? at : at > size ? at - size : 0;
        return beyond == 0 ? 0 : std::copysign(std::max(rowHeight, std::abs(beyond)), beyond);
    };
    scrollTo(scrollX + past(lastMousePoint.x(), width()), scrollY + past(lastMousePoint.y(), height()));
    selectTo(lastMousePoint);
}

// Wheel and keys

void LogView::wheelEvent(QWheelEvent* event)
{
    // Three rows a notch, or the pixels a touchpad reports.
    QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                  : QPointF(event->angleDelta()) / 120.0 * 3 * rowHeight;
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    scrollTo(scrollX - delta.x(), scrollY - delta.y());
    if (selecting)
        selectTo(lastMousePoint);
    event->accept();
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    const qreal page = std::max(rowHeight, height() - rowHeight);
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        scrollTo(scrollX, 0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        scrollToNewest();
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        scrollTo(scrollX, scrollY - page);
    else if (event->matches(QKeySequence::MoveToNextPage))
        scrollTo(scrollX, scrollY + page);
    else if (event->matches(QKeySequence::MoveToPreviousLine))
        scrollTo(scrollX, scrollY - rowHeight);
    else if (event->matches(QKeySequence::MoveToNextLine))
        scrollTo(scrollX, scrollY + rowHeight);
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        scrollTo(0, scrollY);
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        scrollTo(maximumContentX(), scrollY);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        scrollTo(scrollX - 4 * characterWidth, scrollY);
    else if (event->matches(QKeySequence::MoveToNextChar))
        scrollTo(scrollX + 4 * characterWidth, scrollY);
    else if (event->key() == Qt::Key_Escape && hasSelection())
        selectionMoved(selection.collapse());
    else {
        // Nothing here changes the text; other keys are not for this view.
        event->ignore();
        return;
    }
    event->accept();
}
