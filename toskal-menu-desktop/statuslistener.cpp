#include "statuslistener.h"

#include "enginestatus.h"
#include "globalsettings.h"
#include "workerthread.h"

#include <QDebug>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QThread>

StatusListener* StatusListener::_instance = nullptr;

namespace
{

QString statusFilePath()
{
    // Read from the settings on every use: the path may change after start-up.
    return QString::fromStdString(GS::instance()->penSettingsPath);
}

} // namespace

StatusListener* StatusListener::instance()
{
    if (!_instance)
        _instance = new StatusListener();
    return _instance;
}

StatusListener::StatusListener()
    : QObject(nullptr)
{
    // A status left behind by an earlier engine must not be taken for the new one's.
    QFile::remove(statusFilePath());
    status = EngineStatus::Unknown;
    listening = true;
    WorkerThread::doWork(this, SLOT(readStatusFile()), -1);
}

StatusListener::~StatusListener()
{
    // The polling loop uses this object until it has seen the stop request.
    listening = false;
    while (!loopStopped)
        QThread::msleep(10);
    listening = false;
    loopStopped = false;
    if (_instance == this)
        _instance = nullptr;
}

int StatusListener::currentStatus() const
{
    return status;
}

void StatusListener::resetWithProblem()
{
    qDebug() << "toskal-main crashed, notifying Ui status: " << status;
    listening = false;
    while (!loopStopped)
        QThread::msleep(10);
    listening = true;
    loopStopped = false;

    if (status != EngineStatus::NotConnected) {
        status = EngineStatus::Recovering;
        emit statusChanged(EngineStatus::Recovering);
    }

    QFile::remove(statusFilePath());
    WorkerThread::doWork(this, SLOT(readStatusFile()), -1);
}

bool StatusListener::readStatusLine(QIODevice* file, int* value, QString* text)
{
    QTextStream stream(file);
    stream.setCodec("UTF-8");
    *text = stream.readLine().remove(QStringLiteral("Result="));
    bool converted = false;
    *value = text->toInt(&converted, 10);
    return converted;
}

void StatusListener::readStatusFile()
{
    qDebug() << "start reading status file";
    loopStopped = false;
    while (listening) {
        QThread::msleep(300);
        QFile file(statusFilePath());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QString text;
            int value = 0;
            const bool converted = readStatusLine(&file, &value, &text);
            if (converted && value != status) {
                qDebug() << "statuslistener" << text;
                status = value;
                emit statusChanged(value);
            }
            file.close();
        } else {
            qDebug() << "Could not open the file!" << file.fileName();
        }
    }
    loopStopped = true;
}
