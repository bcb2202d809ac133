#ifndef DISPLAYSERVER_H
#define DISPLAYSERVER_H

#include "childprogram.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Where the measured programs show their windows: offscreen (no server), a
// virtual X server (Xvfb) with the scene drawn through OpenGL (Mesa, GLX) or
// by the software scene graph, a headless Wayland compositor (weston), or a
// real X server (X.Org with the dummy video driver) with OpenGL (Mesa, GLX).
// The server runs from start() until the object ends.
class DisplayServer
{
public:
    enum Kind { Offscreen, XvfbOpenGl, XvfbSoftware, WaylandHeadless, XorgDummy };

    explicit DisplayServer(Kind kind);
    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    static QList<Kind> all();
    // "offscreen", "xvfb-gl", "xvfb-software", "wayland", "xorg".
    static QString name(Kind kind);
    QString name() const { return name(kind); }
    // For the table: what the programs run on.
    QString title() const;

    // False with a reason in error() when the server did not come up.
    bool start();
    QString error() const { return failure; }

    // Points a program's environment at this display and its session bus.
    void apply(QProcessEnvironment* env) const;

    // Ends the server and the session bus and checks that nothing of them
    // is left: empty when all is gone, else what was left behind.
    QString stop();

private:
    bool startXvfb();
    bool startXorg();
    // Starts an X server that writes its display number to its output once
    // it accepts connections (-displayfd 1), and waits for that number; a
    // failure names its output and its log file, where it has one.
    bool startXServer(const QString& program, const QStringList& arguments, const QString& log = QString());
    bool startWeston();
    // Every program on the display gets this private session bus: none
    // starts one of its own (which would write into HOME, outlive the run
    // and land inside the measured start-up).
    bool startBus();

    Kind kind;
    ChildProgram server;
    ChildProgram bus;
    QString busAddress;
    QTemporaryDir folder;
    QString display; // ":N" of Xvfb, or the path of the Wayland socket
    QString failure;
};

#endif // DISPLAYSERVER_H
