#include "runguard.h"

RunGuard::RunGuard(const QString& key)
    : key(key)
    , memLock(key, 1, QSystemSemaphore::Open)
{
}
RunGuard::~RunGuard() = default;
bool RunGuard::isAnotherRunning() { return false; }
bool RunGuard::tryToRun() { return true; }
void RunGuard::release() {}
