/*
 * Turns line numbers into laid-out rows, measures them and draws them. Every use of a line goes
 * through layoutOf, which fills one cache on demand, so measuring, finding a place under the mouse
 * and painting share the same layout. The cache never checks the text again: it relies on a number
 * standing for the same text as long as the program runs. It shrinks only when keepOnly or setFont
 * is called, so the owner has to trim it as the view moves.
 */
#include "loglinepainter.h"

#include "loglines.h"
#include "logselection.h"
#include "logviewport.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace
{

// A line is laid out as one row, however long.
constexpr qreal unlimitedWidth = 1e6;

} // namespace

LogLinePainter::LogLinePainter(const LogLines& lines)
    : lines(lines)
{
}

LogLinePainter::~LogLinePainter() = default;

void LogLinePainter::setFont(const QFont& newFont)
{
    font = newFont;
    // A layout takes its font when it is made, so those made with the old font would go on showing
    // it.
    layouts.clear();
}

QTextLayout* LogLinePainter::layoutOf(qint64 number)
{
    const auto found = layouts.find(number);
    if (found != layouts.end())
        return found->second.get();

    QString shown = lines.line(number);
    // Each line is one row: separators that would break it show as blanks.
    if (shown.contains(QChar::LineSeparator) || shown.contains(QChar::ParagraphSeparator)) {
        // One character takes the place of one, so columns in the layout still match the columns
        // of the stored line that a selection uses.
        shown.replace(QChar::LineSeparator, QLatin1Char(' '));
        shown.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    }
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the shaped text after endLayout, so drawing a row again or asking for a cursor
    // position need not shape it anew.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    // One call is enough: with no wrapping and no separators the whole text goes into this line,
    // and an empty text still gets one. That is why lineAt(0) can be used without a check
    // elsewhere.
    QTextLine row = layout->createLine();
    row.setLineWidth(unlimitedWidth);
    layout->endLayout();
    return layouts.emplace(number, std::move(layout)).first->second.get();
}

void LogLinePainter::keepOnly(qint64 first, qint64 last)
{
    // erase returns the entry after the one removed, so the loop never steps from an erased one. A
    // range with last below first empties the cache.
    for (auto entry = layouts.begin(); entry != layouts.end();) {
        if (entry->first < first || entry->first > last)
            entry = layouts.erase(entry);
        else
            ++entry;
    }
}

qreal LogLinePainter::widest(qint64 first, qint64 last)
{
    qreal widest = 0;
    for (qint64 number = first; number <= last; ++number)
        widest = std::max(widest, layoutOf(number)->lineAt(0).naturalTextWidth());
    return widest;
}

void LogLinePainter::paint(QPainter* painter, const LogViewport& viewport, const LogSelection& selection,
                           const Colors& colors)
{
    QTextLayout::FormatRange highlight;
    highlight.format.setBackground(colors.highlight);
    highlight.format.setForeground(colors.highlightedText);
    const bool selected = !selection.isEmpty();
    const LogSelection::Place start = selection.begin();
    const LogSelection::Place end = selection.end();

    painter->setPen(colors.text);
    for (qint64 number = viewport.firstLineInView(); number <= viewport.lastLineInView(); ++number) {
        QTextLayout* layout = layoutOf(number);
        const QPointF origin = viewport.originOf(number);
        QVector<QTextLayout::FormatRange> ranges;
        if (selected && start.line <= number && number <= end.line) {
            const int length = lines.length(number);
            const int from = number == start.line ? start.column : 0;
            const int to = number == end.line ? end.column : length;
            // Nothing to highlight on an empty line, or where the selection starts at a line's end
            // or ends at column 0.
            if (to > from) {
                highlight.start = from;
                highlight.length = to - from;
                ranges.append(highlight);
            }
            // The line feed is part of the selection: a blank's width of it.
            if (number < end.line) {
                // cursorToX counts from the row's own left edge, so the row's origin is added to
                // get the place just after the last character.
                const qreal x = origin.x() + layout->lineAt(0).cursorToX(length);
                painter->fillRect(QRectF(x, origin.y(), viewport.characterWidth(), viewport.rowHeight()),
                                  colors.highlight);
            }
        }
        layout->draw(painter, origin, ranges);
    }
}
