#ifndef ALREADYRUNNINGMESSAGE_H
#define ALREADYRUNNINGMESSAGE_H

// Tells the user that another instance already runs, in a modal box of its
// own; returns once the user has dismissed it.
void showAlreadyRunningMessage();

class QString;

// Tells the user why the program cannot start (it cannot make sure that it
// runs only once), in the same kind of box; returns once it is dismissed.
void showCannotStartMessage(const QString& reason);

#endif // ALREADYRUNNINGMESSAGE_H
