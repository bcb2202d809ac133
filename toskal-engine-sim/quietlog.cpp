/*
 * Filters debug messages out of Qt's logging and passes every other message on to the handler
 * installed before it.
 */
#include "quietlog.h"

#include <QtGlobal>

namespace
{

QtMessageHandler previousHandler = nullptr;

void withoutDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void dropDebugMessages()
{
    previousHandler = qInstallMessageHandler(withoutDebug);
}
