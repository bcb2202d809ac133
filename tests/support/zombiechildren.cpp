/*
 * Both functions take a new childProcesses() list and act on entries in state 'Z', so a child that
 * still runs is left alone.
 */
#include "zombiechildren.h"

#include "childprocesses.h"

#include <sys/wait.h>

int zombieChildren()
{
    int zombies = 0;
    for (const ChildProcess& child : childProcesses())
        zombies += child.state == 'Z' ? 1 : 0;
    return zombies;
}

void reapZombieChildren()
{
    for (const ChildProcess& child : childProcesses()) {
        if (child.state == 'Z')
            ::waitpid(pid_t(child.pid), nullptr, WNOHANG);
    }
}
