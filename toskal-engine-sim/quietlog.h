#ifndef QUIETLOG_H
#define QUIETLOG_H

// The settings report their loading with debug messages; the stand-ins start
// often and keep their error output for what matters, so those are dropped.
// Warnings and worse still go out.
void dropDebugMessages();

#endif // QUIETLOG_H
