#ifndef LOGLINEPAINTER_H
#define LOGLINEPAINTER_H

#include <QColor>
#include <QFont>

#include <memory>
#include <unordered_map>

class LogLines;
class LogSelection;
class LogViewport;
class QPainter;
class QTextLayout;

// Lays out the log lines in view, each as one row however long, keeps their
// layouts while they stay in view and draws them, the selection highlighted.
class LogLinePainter
{
public:
    struct Colors {
        QColor text;
        QColor highlight;
        QColor highlightedText;
    };

    explicit LogLinePainter(const LogLines& lines);
    ~LogLinePainter();

    // Forgets every layout.
    void setFont(const QFont& font);
    // number must lie among the lines held.
    QTextLayout* layoutOf(qint64 number);
    // Forgets the layouts outside [first, last].
    void keepOnly(qint64 first, qint64 last);
    // The natural width of the widest line in [first, last].
    qreal widest(qint64 first, qint64 last);

    void paint(QPainter* painter, const LogViewport& viewport, const LogSelection& selection,
               const Colors& colors);

private:
    const LogLines& lines;
    QFont font;
    // Layouts of the lines in view, by line number; the rest are not kept.
    std::unordered_map<qint64, std::unique_ptr<QTextLayout>> layouts;
};

#endif // LOGLINEPAINTER_H
