/*
 * Does the scroll arithmetic between line numbers, rows and pixels. Line numbers keep counting as
 * old lines go, so a row is a number less lines.firstNumber(). The row and character sizes come
 * from setFont(), which must run before the methods that divide by the row height. Scrolling by
 * the reader ends in scrollTo() or scrollToNewest(), which decide whether the newest line is
 * followed; settle() and linesDropped() leave that choice alone.
 */
#include "logviewport.h"

#include "loglines.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

LogViewport::LogViewport(const LogLines& lines)
    : lines(lines)
{
}

void LogViewport::setFont(const QFont& font)
{
    // Read before the row height changes, since it divides by the old one. At scroll 164 with rows
    // of 16, row 10 is on top; rows of 20 then give scroll 200.
    const qint64 topLine = hasFont() ? firstLineInView() : lines.firstNumber();
    const QFontMetricsF metrics(font);
    // Whole pixels per row keep every row's text equally sharp.
    rows = std::max<qreal>(1, std::ceil(metrics.lineSpacing()));
    characters = metrics.horizontalAdvance(QLatin1Char('0'));
    scrollY = follows ? maximumY() : std::clamp((topLine - lines.firstNumber()) * rows, qreal(0), maximumY());
}

qreal LogViewport::contentWidth() const
{
    return std::max(lines.longestLength() * characters, widestInView) + 2 * padding;
}

qreal LogViewport::contentHeight() const
{
    return lines.count() * rows + 2 * padding;
}

qreal LogViewport::maximumX() const
{
    return std::max<qreal>(0, contentWidth() - viewSize.width());
}

qreal LogViewport::maximumY() const
{
    return std::max<qreal>(0, contentHeight() - viewSize.height());
}

qint64 LogViewport::firstLineInView() const
{
    // Within the top padding the quotient is negative, so the row is held at 0.
    const qreal row = std::floor((scrollY - padding) / rows);
    return lines.firstNumber() + std::max<qint64>(0, static_cast<qint64>(row));
}

qint64 LogViewport::lastLineInView() const
{
    const qreal row = std::floor((scrollY + viewSize.height() - padding) / rows);
    return std::min(lines.endNumber() - 1, lines.firstNumber() + static_cast<qint64>(row));
}

QPointF LogViewport::originOf(qint64 number) const
{
    return QPointF(padding - scrollX, padding + (number - lines.firstNumber()) * rows - scrollY);
}

qreal LogViewport::rowAt(qreal viewY) const
{
    return std::floor((viewY + scrollY - padding) / rows);
}

void LogViewport::scrollTo(qreal x, qreal y)
{
    scrollX = std::clamp(x, qreal(0), maximumX());
    scrollY = std::clamp(y, qreal(0), maximumY());
    // Half a pixel of tolerance absorbs rounding: with a maximum of 1000, 999.6 still follows and
    // 999.4 does not. Text that fits the view has a maximum of 0 and so follows.
    follows = scrollY >= maximumY() - 0.5;
}

void LogViewport::scrollToNewest()
{
    scrollY = maximumY();
    follows = true;
}

void LogViewport::linesDropped(int count)
{
    // Five dropped rows of 16 pixels take scroll 400 to 320. Zero is reached when the lines in
    // view are themselves dropped.
    scrollY = std::max<qreal>(0, scrollY - count * rows);
}

void LogViewport::settle(bool holdPlace)
{
    scrollX = std::clamp(scrollX, qreal(0), maximumX());
    // Holding the place leaves the follow flag set, so a later call without the hold goes back to
    // the newest line.
    scrollY = follows && !holdPlace ? maximumY() : std::clamp(scrollY, qreal(0), maximumY());
}

bool LogViewport::scrollForKey(const QKeyEvent* event)
{
    // One row of the old page stays in sight: a view of 160 with rows of 16 moves by 144.
    const qreal page = std::max(rows, viewSize.height() - rows);
    if (event->matches(QKeySequence::MoveToStartOfDocument))
        scrollTo(scrollX, 0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        scrollToNewest();
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        scrollTo(scrollX, scrollY - page);
    else if (event->matches(QKeySequence::MoveToNextPage))
        scrollTo(scrollX, scrollY + page);
    else if (event->matches(QKeySequence::MoveToPreviousLine))
        scrollTo(scrollX, scrollY - rows);
    else if (event->matches(QKeySequence::MoveToNextLine))
        scrollTo(scrollX, scrollY + rows);
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        scrollTo(0, scrollY);
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        scrollTo(maximumX(), scrollY);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        scrollTo(scrollX - 4 * characters, scrollY);
    else if (event->matches(QKeySequence::MoveToNextChar))
        scrollTo(scrollX + 4 * characters, scrollY);
    else
        return false;
    return true;
}

void LogViewport::scrollForWheel(const QWheelEvent* event)
{
    // Three rows a notch, or the pixels a touchpad reports.
    QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                  : QPointF(event->angleDelta()) / 120.0 * 3 * rows;
    // Shift turns a vertical wheel sideways, unless the device already reports sideways movement.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    scrollTo(scrollX - delta.x(), scrollY - delta.y());
}

void LogViewport::scrollToward(const QPointF& point)
{
    // Signed distance past the edge, zero inside. With rows of 16 and a height of 100, 105 gives
    // 16 and -40 gives -40.
    auto past = [this](qreal at, qreal size) -> qreal {
        const qreal beyond = at < 0 ? at : at > size ? at - size : 0;
        return beyond == 0 ? 0 : std::copysign(std::max(rows, std::abs(beyond)), beyond);
    };
    scrollTo(scrollX + past(point.x(), viewSize.width()), scrollY + past(point.y(), viewSize.height()));
}
