#ifndef SESSIONROUTES_H
#define SESSIONROUTES_H

#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>

class QDBusConnection;
class QSize;
class XvfbSession;

// What the whole-desktop suites share: the application installed in the
// test's HOME as a desktop finds it, and the ways a person (or a script)
// asks the running application for its window.
namespace SessionRoutes
{

extern const QString windowTitle;
// A script for GNOME Shell's evaluation: Toskal's notifications in the
// shell's message list (those its source filed under the application),
// oldest first.
extern const QString gnomeShellToskalBanners;

// The application's desktop entry in XDG_DATA_HOME, its programs the built
// ones, so the desktop ties windows, banners and launches to it.
bool installDesktopEntry(const QProcessEnvironment& environment);

enum class Route {
    SecondStart,   // the program started again by hand
    ToskalctlShow, // `toskalctl show`
    BusActivate,   // the desktop's activation (org.freedesktop.Application)
    BusShowWindow, // the application's own bus interface
};

QString routeName(Route route);
// Asks the running application for its window by route; false with a reason
// in *failure when the route itself failed (the second start did not end
// with 0, the call was refused, ...).
bool askForWindow(Route route, const QProcessEnvironment& environment, QString* failure);

// The built application's processes that run with this test's HOME (other
// suites run the same program at the same time).
int toskalProcesses();

// The X window of title that the window manager manages (it has a window
// manager state); empty while there is none.
QString windowId(const XvfbSession& display, const QString& title);

// Answers the file dialog of title as a person does: its window brought to
// the front, text typed, then Return. The dialog offers a name with a part
// of it selected (KDE's the name without its extension, GTK's up to the
// last dot); text goes over that part, or over the whole name.
enum class Typing { OverSelection, OverWholeName };
bool answerFileDialog(const XvfbSession& display, const QString& title, const QString& text, Typing typing);

// The X property name of window id as xprop shows its value (empty where
// it has none).
QString windowProperty(const XvfbSession& display, const QString& id, const QString& name);

// The size of the application's window on an X display where a window
// manager frames it (the window of windowTitle with a window manager
// state), or with scene the size of its scene (the one window inside it);
// empty while there is none.
QSize windowSize(const XvfbSession& display, bool scene = false);

// Runs program and waits; its exit code, or -1 (also when it had to be
// ended after timeoutMs). Its output goes to *output where given.
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        int timeoutMs = 60000, QByteArray* output = nullptr);

} // namespace SessionRoutes

Q_DECLARE_METATYPE(SessionRoutes::Route)

#endif // SESSIONROUTES_H
