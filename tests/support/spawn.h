#ifndef SPAWN_H
#define SPAWN_H

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

// Helpers for the desktop programs a test runs beside the program under test
// (X server, tray, compositor, message bus). Usable before any toolkit
// application object exists.

// Starts program (looked up on the search path) with the given environment
// and its standard streams on /dev/null; descriptors without close-on-exec
// stay open in it, so a program can report back through a pipe. The child is
// ended with this process, even when the test dies without cleaning up.
// Returns the child's id or -1.
pid_t spawnChild(const QByteArray& program, const QList<QByteArray>& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Ends a child politely, then firmly, and always reaps it; sets pid to -1.
void endChild(pid_t& pid);

// Whether the child has ended (it is reaped then).
bool childHasEnded(pid_t pid);

// Starts a dbus-daemon on configFile and waits up to timeoutMs for the
// address it prints; returns its id, or -1 with *error set (a daemon that
// printed nothing is ended).
pid_t spawnBusDaemon(const QString& configFile, int timeoutMs, QByteArray* address, QString* error);

// Reads from fd until a line feed arrives, the descriptor closes or
// timeoutMs pass; returns what was read, line feed included.
QByteArray readLineFrom(int fd, int timeoutMs);

#endif // SPAWN_H
