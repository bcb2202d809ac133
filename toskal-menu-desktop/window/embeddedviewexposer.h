#ifndef EMBEDDEDVIEWEXPOSER_H
#define EMBEDDEDVIEWEXPOSER_H

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Tells a window embedded in a widget (createWindowContainer) that it is on
// screen whenever its top-level window is and the platform did not say so.
// The toolkit's Wayland plug-in configures the top-level surface but leaves
// the embedded view's sub-surface without an expose event, so a Qt Quick view
// there never draws a frame and the window stays empty; this happens at
// every show, the first one and each after a hide. Nothing is done on other
// platforms.
class EmbeddedViewExposer : public QObject
{
public:
    EmbeddedViewExposer(QWidget* topLevel, QWindow* embedded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exposeIfForgotten();

    QWidget* const topLevel;
    QPointer<QWindow> embedded;
    bool renewing = false;
    bool hiddenSinceDrawn = false;
};

#endif // EMBEDDEDVIEWEXPOSER_H
