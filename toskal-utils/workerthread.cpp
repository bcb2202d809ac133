/*
 * Runs a slot or a function once on a thread of its own. Both doWork() overloads connect the job
 * to startingToWork and hand the worker to start(); run() then emits that signal on the new
 * thread, followed by finished, which sets off the cleanup.
 */
#include "workerthread.h"

#include "checkedslot.h"

#include <QDebug>
#include <QMetaMethod>
#include <QThread>

WorkerThread::WorkerThread(int arg)
    : QObject(nullptr)
    , arg(arg)
{
}

void WorkerThread::doWork(QObject* receiver, const char* slot, int arg)
{
    const int slotIndex = CheckedSlot::resolve(receiver, slot, "startingToWork(int)");
    if (slotIndex < 0)
        return;
    qDebug() << "Do work";
    // The direct connection makes the slot run on the emitting thread, the new one, even though
    // the receiver lives elsewhere.
    auto* worker = new WorkerThread(arg);
    // A slot without parameter simply drops the argument.
    connect(worker, QMetaMethod::fromSignal(&WorkerThread::startingToWork), receiver,
            receiver->metaObject()->method(slotIndex), Qt::DirectConnection);
    start(worker);
}

void WorkerThread::doWork(QObject* context, std::function<void()> job)
{
    qDebug() << "Do work";
    auto* worker = new WorkerThread(-1);
    connect(
        worker, &WorkerThread::startingToWork, context, [job = std::move(job)]() { job(); },
        Qt::DirectConnection);
    start(worker);
}

void WorkerThread::start(WorkerThread* worker)
{
    // The QThread object belongs to the calling thread, so quit() and its deletion are delivered
    // through that thread's event loop.
    auto* thread = new QThread();
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &WorkerThread::run);
    connect(worker, &WorkerThread::finished, thread, &QThread::quit);
    connect(worker, &WorkerThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void WorkerThread::msleep(unsigned long ms)
{
    QThread::msleep(ms);
}

void WorkerThread::run()
{
    qDebug() << "Thread run";
    emit startingToWork(arg);
    emit finished();
}
