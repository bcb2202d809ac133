#ifndef EMBEDDEDVIEWFOCUS_H
#define EMBEDDEDVIEWFOCUS_H

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QWidget;
class QWindow;

// Gives the keyboard to a window embedded in a widget (createWindowContainer)
// whenever its top-level window becomes active, so the keys reach the
// embedded scene and not the container around it. On X11 the top-level
// window takes the input focus when the window manager activates it, and
// the embedded window, a child window of its own, never gets it; the
// toolkit's own hand-over dates the focus change with the time of the
// program's last event, which the X server ignores once the window manager
// has changed the focus since. Here the X server dates the hand-over itself
// when it carries it out, and the hand-over also follows the top-level's own
// focus-in, which the toolkit does not tell of when it already counted the
// window as focused.
//
// The menu bar stays reachable by keyboard: the menu bar watches for a press
// of Alt alone in the top-level's own keys, which the scene now has, so Alt
// pressed and released alone in the scene opens the first menu; the arrow
// keys then move between the menus and Escape closes them. Nothing is done
// on other platforms.
class EmbeddedViewFocus : public QObject, public QAbstractNativeEventFilter
{
public:
    EmbeddedViewFocus(QWidget* topLevel, QWindow* embedded);
    ~EmbeddedViewFocus() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openMenuBar();
    void scheduleHandOver();
    void handOver();
    static bool handOverNow(std::uint32_t topLevelWindow, std::uint32_t embeddedWindow);

    QWidget* const topLevel;
    QPointer<QWindow> embedded;
    bool altAlone = false;
};

#endif // EMBEDDEDVIEWFOCUS_H
