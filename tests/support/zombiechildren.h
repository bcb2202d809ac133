#ifndef ZOMBIECHILDREN_H
#define ZOMBIECHILDREN_H

// Children of this process that have ended and not been collected yet.
int zombieChildren();
// Collects every such child, waiting for none that still runs. A test that
// takes in orphans (a child subreaper) or whose child process objects are
// gone collects them so, to show afterwards that no child is left.
void reapZombieChildren();

#endif // ZOMBIECHILDREN_H
