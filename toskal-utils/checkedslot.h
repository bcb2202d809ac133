#ifndef CHECKEDSLOT_H
#define CHECKEDSLOT_H

class QObject;

// Connections by name remain only where an interface of the family takes a
// slot's name (WorkerThread::doWork). A misspelt name there would compile and
// connect nothing; this resolves it first. With TOSKAL_STRICT_SLOT_NAMES set
// in the environment (the test suites set it) an unknown name ends the
// process, so a suite cannot pass over it.
class CheckedSlot
{
public:
    // The index of the method of receiver that slot names, in the form the
    // SLOT() macro produces ("1" and the signature), and that the arguments of
    // signalSignature (a normalised signature) can be handed to. -1 when there
    // is none: logged as 'No slot "SLOT" of CLASS can be called with
    // (ARGUMENTS)'.
    static int resolve(const QObject* receiver, const char* slot, const char* signalSignature);
};

#endif // CHECKEDSLOT_H
