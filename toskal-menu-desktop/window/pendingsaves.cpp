#include "pendingsaves.h"

#include <QDebug>
#include <QRunnable>
#include <QTimer>

#include <utility>

namespace
{

// After the end, how long the withdrawn saves may take to stop and remove
// their new files.
constexpr int stopLimitMs = 2000;

} // namespace

PendingSaves::PendingSaves(int maximumRunning, QObject* parent)
    : QObject(parent)
{
    pool.setMaxThreadCount(maximumRunning);
}

PendingSaves::~PendingSaves()
{
    for (const std::shared_ptr<Save>& save : saves)
        save->ticket.withdraw();
    pool.clear();
    // A withdrawn save stops at its next write; none may outlive this
    // object, which it reports to.
    pool.waitForDone();
}

void PendingSaves::start(Work work, Done done)
{
    if (ending) {
        done(QStringLiteral("Toskal is quitting"));
        return;
    }
    auto save = std::make_shared<Save>();
    save->done = std::move(done);
    saves.append(save);
    pool.start(QRunnable::create([this, save, work = std::move(work)] {
        const QString problem = work(&save->ticket);
        QMetaObject::invokeMethod(
            this, [this, save, problem] { finish(save, problem); }, Qt::QueuedConnection);
    }));
}

void PendingSaves::finish(const std::shared_ptr<Save>& save, const QString& problem)
{
    // A save told of its end already (withdrawn at the quit) is not told
    // again.
    if (!saves.removeOne(save))
        return;
    save->done(problem);
    if (ending && saves.isEmpty())
        complete();
}

void PendingSaves::end(std::function<void()> then, int limitMs)
{
    if (ending)
        return;
    ending = true;
    endLimit = limitMs;
    afterEnd = std::move(then);
    if (saves.isEmpty()) {
        complete();
        return;
    }
    qDebug() << "Quitting waits for" << saves.size() << "diagnostics saves";
    QTimer::singleShot(limitMs, this, &PendingSaves::withdrawRemaining);
}

void PendingSaves::withdrawRemaining()
{
    if (saves.isEmpty())
        return;
    // What has not begun never will.
    pool.clear();
    qDebug() << "Quitting withdraws the diagnostics saves not done within" << endLimit << "ms";
    const QList<std::shared_ptr<Save>> remaining = saves;
    for (const std::shared_ptr<Save>& save : remaining) {
        if (!save->ticket.withdraw())
            continue; // Putting its file in place: its own end tells.
        saves.removeOne(save);
        save->done(SaveTicket::withdrawnReason());
    }
    if (saves.isEmpty()) {
        complete();
        return;
    }
    qDebug() << "Quitting waits for" << saves.size() << "diagnostics saves putting their files in place";
    QTimer::singleShot(placingLimitMs, this, [this] {
        answerRemaining(QStringLiteral("Toskal quit while the archive was being put in place; it may or "
                                       "may not be there"));
    });
}

void PendingSaves::answerRemaining(const QString& problem)
{
    const QList<std::shared_ptr<Save>> remaining = std::exchange(saves, {});
    for (const std::shared_ptr<Save>& save : remaining)
        save->done(problem);
    complete();
}

void PendingSaves::complete()
{
    if (!afterEnd)
        return;
    // The withdrawn saves remove their new files before the process ends.
    pool.waitForDone(stopLimitMs);
    std::exchange(afterEnd, nullptr)();
}
