#include "pollingloopcontrol.h"

void PollingLoopControl::sleep(int ms)
{
    // A stop wakes the loop once and then keeps every later sleep short.
    if (wake.tryAcquire(1, ms))
        wake.release();
}

void PollingLoopControl::stop()
{
    wake.release();
}

void PollingLoopControl::markReturned()
{
    returned.release();
}

void PollingLoopControl::waitUntilReturned()
{
    returned.acquire();
}
