#include "checkedslot.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaObject>
#include <QObject>

int CheckedSlot::resolve(const QObject* receiver, const char* slot, const char* signalSignature)
{
    // SLOT() puts the method-type code before the signature; a debug build
    // also appends the place of the call after a zero byte, which ends it here.
    const QByteArray name =
        slot && slot[0] == '1' ? QMetaObject::normalizedSignature(slot + 1) : QByteArray();
    int index = -1;
    if (receiver && !name.isEmpty()) {
        index = receiver->metaObject()->indexOfSlot(name.constData());
        if (index >= 0 && !QMetaObject::checkConnectArgs(signalSignature, name.constData()))
            index = -1;
    }
    if (index >= 0)
        return index;

    const char* const className = receiver ? receiver->metaObject()->className() : "no object";
    // Shown as written, the method-type code (or its absence) included.
    const QByteArray given = slot ? QByteArray(slot) : QByteArray();
    const QByteArray signal(signalSignature);
    const QByteArray arguments = signal.mid(signal.indexOf('('));
    if (qEnvironmentVariableIsSet("TOSKAL_STRICT_SLOT_NAMES"))
        qFatal("No slot \"%s\" of %s can be called with %s", given.constData(), className,
               arguments.constData());
    qDebug().noquote().nospace() << "No slot \"" << given << "\" of " << className << " can be called with "
                                 << arguments;
    return -1;
}
