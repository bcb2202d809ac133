#ifndef DIAGNOSTICSMEMBERS_H
#define DIAGNOSTICSMEMBERS_H

#include <QString>
#include <QStringList>

// The diagnostics archive as a person unpacks it: its members as the
// system's tar lists them, and the members a whole archive holds.
namespace DiagnosticsMembers
{

// The member names of archive, sorted, as tar lists them under a UTF-8
// locale; "(tar failed: ...)" where tar cannot read it.
QStringList of(const QString& archive);

// The members of a whole archive unpacking to folder (the archive's name
// without ".tar.gz"), sorted; extraLogs more rotated log files besides
// "Toskal.log" ("Toskal.log.1" on).
QStringList expected(const QString& folder, int extraLogs = 0);

} // namespace DiagnosticsMembers

#endif // DIAGNOSTICSMEMBERS_H
