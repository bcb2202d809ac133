#ifndef SAVETICKET_H
#define SAVETICKET_H

#include <QString>

#include <atomic>

// Whether a save on another thread may still put its archive in place. The
// application withdraws it when it quits before the save is done; the save
// then stops at its next write and removes its new file. Once the save has
// begun to put the file in place, it can no longer be withdrawn: either the
// archive is there whole, or there is none, and the one who asked is told
// which.
class SaveTicket
{
public:
    // What the person is told of a withdrawn save.
    static QString withdrawnReason();

    // The save's side: whether it is to stop.
    bool isWithdrawn() const { return state.load() == Withdrawn; }
    // Right before the file is put in place: false when the save was
    // withdrawn; from then on it cannot be.
    bool beginPlacing();

    // The application's side: true when the save will leave no file; false
    // when it is putting its file in place already.
    bool withdraw();

private:
    enum State { Open, Placing, Withdrawn };
    std::atomic<int> state{Open};
};

#endif // SAVETICKET_H
