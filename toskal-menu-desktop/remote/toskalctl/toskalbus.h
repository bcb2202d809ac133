#ifndef TOSKALBUS_H
#define TOSKALBUS_H

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What toskalctl needs of the running Toskal's bus interface: its address,
// calls that never start Toskal, the exit codes and the answers as text.
namespace ToskalBus
{

enum ExitCode { Done = 0, Refused = 1, Usage = 2, NotRunning = 3 };

extern const QString service;
extern const QString path;
extern const QString interfaceName;

// Calls method; on an error reply, prints the reason on standard error and
// returns its exit code. Toskal is never started by the call.
int call(QDBusConnection bus, const QString& method, const QVariantList& arguments, QDBusMessage* reply,
         int timeoutMs = 25000);
int callInterface(QDBusConnection bus, const QString& interface, const QString& method,
                  const QVariantList& arguments, QDBusMessage* reply, int timeoutMs = 25000);
// All properties of the interface.
int readProperties(QDBusConnection bus, QVariantMap* properties);

// One status as a line of text ("0 Started and ready") or a JSON object.
QString statusLine(const QVariantMap& properties);
QString statusJson(const QVariantMap& properties);

void printError(const QString& text);
void printOut(const QString& text);

} // namespace ToskalBus

#endif // TOSKALBUS_H
