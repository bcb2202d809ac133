#ifndef FAMILYMARKER_H
#define FAMILYMARKER_H

#include <QString>

#include <memory>

// The instance marker where the family's programs that use only the
// toolkit's classes look for it: a shared-memory segment of 8 bytes under
// sharedmemKey, every attach, create and detach done while holding the system
// semaphore under memLockKey (count 1), both keys mapped to system names by
// the toolkit itself. Those names lie in the temporary folder, which every
// user shares: another user's instance, a leftover or a squatter may occupy
// them, and a semaphore kept taken by someone else would block for good. So
// the marker only tells others that this instance runs and decides nothing:
// it is made on a thread of its own that may wait as long as it must, a
// marker that cannot be made is logged once, and the end waits for its lock
// only a bounded time.
class FamilyMarker
{
public:
    FamilyMarker(const QString& sharedmemKey, const QString& memLockKey);
    // Gives the marker up; what is left after the wait (the lock still not to
    // be had) the system removes with the process.
    ~FamilyMarker();

    FamilyMarker(const FamilyMarker&) = delete;
    FamilyMarker& operator=(const FamilyMarker&) = delete;

    // Waits up to timeoutMs for the marker to be made or given up on; true
    // when it is held.
    bool waitUntilSettled(int timeoutMs) const;

private:
    struct State;
    static void hold(const std::shared_ptr<State>& state);
    static void holdUntilReleased(const std::shared_ptr<State>& state);

    // Shared with the thread, which may outlive this object.
    std::shared_ptr<State> state;
};

#endif // FAMILYMARKER_H
