#ifndef FAMILYPROBE_H
#define FAMILYPROBE_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// Asks toskal-family-probe (a program of the family built on the toolkit's
// classes alone) whether it sees Toskal run: "running", "not running", or a
// description of what went wrong. runAs, when given, is the command that
// starts it (for example setpriv as another user); the probe's path is
// appended to it.
QByteArray askFamilyProbe(const QProcessEnvironment& environment, const QStringList& runAs = {});

// Where the probe lies: beside the suites.
QString familyProbeProgram();

#endif // FAMILYPROBE_H
