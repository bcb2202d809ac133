#ifndef EMBEDDEDVIEWFOCUS_H
#define EMBEDDEDVIEWFOCUS_H

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Gives the keyboard to a window embedded in a widget (createWindowContainer)
// whenever its top-level window becomes active, so the keys reach the
// embedded scene and not the container around it. On X11 the top-level
// window takes the input focus when the window manager activates it, and
// the embedded window, a child window of its own, never gets it; the
// toolkit's own hand-over dates the focus change with the time of the
// program's last event, which the X server ignores once the window manager
// has changed the focus since. Here the hand-over carries the display's
// current time. Shortcuts of the top-level (the menus' mnemonics) still
// work: the toolkit looks them up for the active top-level whichever of its
// windows has the focus. Nothing is done on other platforms.
class EmbeddedViewFocus : public QObject
{
public:
    EmbeddedViewFocus(QWidget* topLevel, QWindow* embedded);

private:
    void onFocusWindowChanged(QWindow* focus);
    void giveFocus();

    QWidget* const topLevel;
    QPointer<QWindow> embedded;
};

#endif // EMBEDDEDVIEWFOCUS_H
