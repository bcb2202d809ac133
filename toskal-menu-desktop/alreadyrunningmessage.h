#ifndef ALREADYRUNNINGMESSAGE_H
#define ALREADYRUNNINGMESSAGE_H

// Tells the user that another instance already runs, in a modal box of its
// own; returns once the user has dismissed it.
void showAlreadyRunningMessage();

#endif // ALREADYRUNNINGMESSAGE_H
