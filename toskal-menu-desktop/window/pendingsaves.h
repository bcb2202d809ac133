#ifndef PENDINGSAVES_H
#define PENDINGSAVES_H

#include "saveticket.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

// The diagnostics saves under way, each on a thread of its own pool, and
// their end when the application quits: everyone who asked for one is told
// how it ended, and no save runs on once the application object is gone
// (the toolkit's shared pool would run its queue then, with nobody left to
// answer).
class PendingSaves : public QObject
{
    Q_OBJECT
public:
    // How long a quit waits for the saves under way, and then for a save
    // that is putting its file in place.
    static constexpr int endLimitMs = 10000;
    static constexpr int placingLimitMs = 5000;

    using Work = std::function<QString(SaveTicket* ticket)>;
    using Done = std::function<void(const QString& problem)>;

    // Each save holds what it collected (up to a few tens of megabytes) until
    // written: only so many run at once, the others wait their turn.
    explicit PendingSaves(int maximumRunning = 2, QObject* parent = nullptr);
    ~PendingSaves() override;

    // Runs work on a thread of the pool; done gets its result (an empty
    // string on success, otherwise what went wrong) on this object's
    // thread. Once the end has begun, done is told so at once instead.
    void start(Work work, Done done);

    // Waits, with the event loop running, up to limitMs for the saves under
    // way; withdraws those that have not ended by then and tells their
    // callers; then runs then, once. At once where nothing is under way.
    void end(std::function<void()> then, int limitMs = endLimitMs);
    bool isEnding() const { return ending; }
    int count() const { return saves.size(); }

private:
    struct Save {
        SaveTicket ticket;
        Done done;
    };

    void finish(const std::shared_ptr<Save>& save, const QString& problem);
    void withdrawRemaining();
    void answerRemaining(const QString& problem);
    void complete();

    QThreadPool pool;
    QList<std::shared_ptr<Save>> saves;
    bool ending = false;
    int endLimit = endLimitMs;
    std::function<void()> afterEnd;
};

#endif // PENDINGSAVES_H
