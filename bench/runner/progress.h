#ifndef PROGRESS_H
#define PROGRESS_H

class QString;

// Prints a line about the run at once, as it goes.
void progress(const QString& text);

#endif // PROGRESS_H
