/*
 * Runs a receiver's slot on a newly created thread through a chain of signals. Starting the thread
 * triggers run(), which calls the slot and then emits finished(). That signal stops the event loop
 * and schedules the worker's deletion; the thread object follows once it ends.
 */
#include "workerthread.h"

#include <QDebug>
#include <QThread>

WorkerThread::WorkerThread(int arg)
    : QObject(nullptr)
    , arg(arg)
{
}

void WorkerThread::doWork(QObject* receiver, const char* slot, int arg)
{
    qDebug() << "Do work";
    auto* thread = new QThread();
    auto* worker = new WorkerThread(arg);
    worker->moveToThread(thread);

    // A slot without parameter simply drops the argument.
    connect(worker, SIGNAL(startingToWork(int)), receiver, slot, Qt::DirectConnection);
    connect(thread, SIGNAL(started()), worker, SLOT(run()));
    connect(worker, SIGNAL(finished()), thread, SLOT(quit()));
    connect(worker, SIGNAL(finished()), worker, SLOT(deleteLater()));
    connect(thread, SIGNAL(finished()), thread, SLOT(deleteLater()));
    thread->start(QThread::InheritPriority);
}

void WorkerThread::msleep(unsigned long ms)
{
    QThread::msleep(ms);
}

void WorkerThread::run()
{
    qDebug() << "Thread run";
    // The direct connection runs the slot inside this emit, so finished() cannot precede its
    // return.
    emit startingToWork(arg);
    emit finished();
}
