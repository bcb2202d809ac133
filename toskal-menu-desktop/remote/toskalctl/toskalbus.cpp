/*
 * The bus layer of toskalctl. Calls to Toskal go through callInterface(), which blocks until the
 * answer and lets reportError() turn an error into a printed reason and an exit code, so callers
 * just pass on any code other than Done. readProperties() fetches the property map this way, and
 * statusLine() and statusJson() turn such a map into text.
 */
#include "toskalbus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace ToskalBus
{

// The same values as the constants in RemoteControl; both sides have to change together, or calls
// and signals no longer meet.
const QString service = QStringLiteral("com.toskal.Toskal");
const QString path = QStringLiteral("/com/toskal/Toskal");
const QString interfaceName = QStringLiteral("com.toskal.Toskal1");

void printError(const QString& text)
{
    // Goes to standard error, which keeps standard output clean for scripts that read the status.
    std::fputs(("toskalctl: " + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

void printOut(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

namespace
{

int reportError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    // Can still happen after the check in run(), when Toskal ends between that check and the call.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        printError(QStringLiteral("Toskal is not running"));
        return NotRunning;
    }
    // Running out of time does not cancel the call: Toskal may still carry the command out after
    // this has returned Refused.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        printError(QStringLiteral("Toskal did not answer in time"));
        return Refused;
    }
    // Toskal's own refusals carry a sentence for people; others their name too.
    if (name.startsWith(interfaceName + QLatin1String(".Error.")))
        printError(reply.errorMessage());
    else
        printError(QStringLiteral("%1 (%2)").arg(reply.errorMessage(), name));
    return Refused;
}

} // namespace

int call(QDBusConnection bus, const QString& method, const QVariantList& arguments, QDBusMessage* reply,
         int timeoutMs)
{
    return callInterface(bus, interfaceName, method, arguments, reply, timeoutMs);
}

int callInterface(QDBusConnection bus, const QString& interface, const QString& method,
                  const QVariantList& arguments, QDBusMessage* reply, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A script asking a question must not start the application.
    message.setAutoStartService(false);
    *reply = bus.call(message, QDBus::Block, timeoutMs);
    // Errors made up on this side, such as a timeout, arrive as error messages too, so this one
    // test covers them.
    if (reply->type() == QDBusMessage::ErrorMessage)
        return reportError(*reply);
    return Done;
}

int readProperties(QDBusConnection bus, QVariantMap* properties)
{
    QDBusMessage reply;
    const int code = callInterface(bus, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("GetAll"), {interfaceName}, &reply, 25000);
    if (code != Done)
        return code;
    // constFirst() below must not be used on an empty list. The map itself arrives still packed,
    // and qdbus_cast unpacks it.
    if (reply.arguments().isEmpty()) {
        printError(QStringLiteral("Toskal answered without its properties"));
        return Refused;
    }
    *properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return Done;
}

QString statusLine(const QVariantMap& properties)
{
    // Flattened so that each status stays on one line: 0 with "Started\nand ready" becomes "0
    // Started and ready".
    return QStringLiteral("%1 %2")
        .arg(properties.value(QStringLiteral("Status")).toInt())
        .arg(properties.value(QStringLiteral("StatusText")).toString().simplified());
}

QString statusJson(const QVariantMap& properties)
{
    // The text keeps its line breaks here; JSON escapes them, so the compact object still takes a
    // single line. Missing properties become 0, false or an empty string, and the keys are present
    // in every object.
    const QJsonObject object{
        {QStringLiteral("status"), properties.value(QStringLiteral("Status")).toInt()},
        {QStringLiteral("text"), properties.value(QStringLiteral("StatusText")).toString()},
        {QStringLiteral("ready"), properties.value(QStringLiteral("Ready")).toBool()},
        {QStringLiteral("engineRunning"), properties.value(QStringLiteral("EngineRunning")).toBool()},
        {QStringLiteral("input"), properties.value(QStringLiteral("Input")).toString()},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace ToskalBus
