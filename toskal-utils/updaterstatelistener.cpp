/*
 * Polls the updater's shared-memory segment: each round sleeps, attaches, reads the state word
 * under the segment's lock and detaches again. The loop ends when the destructor clears the
 * listening flag, when the state is -1, or when a segment seen before can no longer be attached.
 */
#include "updaterstatelistener.h"

#include "testwaits.h"

#include <QDebug>

#include <cstdint>
#include <cstring>

UpdaterStateListener::UpdaterStateListener(QString key)
    : QObject(nullptr)
{
    qDebug() << "update listener ";
    sharedMem.setKey(key);
    // Set before the loop starts, because the loop returns at once if it finds the flag false.
    listening = true;
    loop.start(this, [this]() { listenToUpdateProcess(); });
}

UpdaterStateListener::~UpdaterStateListener()
{
    listening = false;
    // The loop uses sharedMem, so it must have returned before the segment is detached here.
    loop.stopAndWait();
    if (sharedMem.isAttached())
        sharedMem.detach();
}

void UpdaterStateListener::listenToUpdateProcess()
{
    PollingLoopScope scope(loop);
    bool updaterSeen = false;
    while (listening) {
        loop.sleep(TestWaits::ms("updater-watch", 1000));
        if (!listening)
            break;
        if (!sharedMem.isAttached() && !sharedMem.attach(QSharedMemory::ReadWrite)) {
            qDebug() << "updater is not running key: " << sharedMem.key()
                     << " error: " << sharedMem.errorString();
            // Until the updater has been seen once, a failed attach just means another round.
            if (updaterSeen)
                listening = false;
            continue;
        }
        qDebug() << "updater is running now";
        updaterSeen = true;

        sharedMem.lock();
        std::int32_t state = 0;
        // The updater creates at least the state word; a shorter segment
        // reads as nothing to report.
        if (sharedMem.size() >= static_cast<int>(sizeof state))
            std::memcpy(&state, sharedMem.constData(), sizeof state);
        switch (state) {
        case 1:
            qDebug() << "update is in progress";
            // Emitted anew in each round that reads 1, not once per update.
            emit updateInProcess();
            break;
        case -1:
            qDebug() << "updater has quit or will not need toskal to quit";
            listening = false;
            break;
        case 2:
            qDebug() << "wait updater is doing something";
            break;
        default:
            break;
        }
        sharedMem.unlock();
        // Staying attached would keep the segment alive after the updater's exit, and its
        // disappearance would go unnoticed.
        sharedMem.detach();
    }
}
