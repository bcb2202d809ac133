#include "statuslistener.h"

#include "boundedlinereader.h"
#include "enginestatus.h"
#include "globalsettings.h"

#include <QDebug>
#include <QFile>
#include <QString>
#include <QTextStream>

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
    , fileChanges(!qEnvironmentVariableIsSet("TOSKAL_STATUS_POLL_ONLY"))
{
    // A status left behind by an earlier engine must not be taken for the new one's.
    QFile::remove(statusFilePath());
    status = EngineStatus::Unknown;
    listening = true;
    loop.start(this, SLOT(readStatusFile()), -1);
}

StatusListener::~StatusListener()
{
    // The polling loop uses this object until it has seen the stop request.
    stopPolling();
    if (_instance == this)
        _instance = nullptr;
}

void StatusListener::stopPolling()
{
    listening = false;
    loop.stopAndWait();
}

int StatusListener::currentStatus() const
{
    return status;
}

void StatusListener::resetWithProblem()
{
    qDebug() << "toskal-main crashed, notifying Ui status: " << status;
    stopPolling();
    listening = true;

    if (status != EngineStatus::NotConnected) {
        status = EngineStatus::Recovering;
        emit statusChanged(EngineStatus::Recovering);
    }

    QFile::remove(statusFilePath());
    loop.start(this, SLOT(readStatusFile()), -1);
}

bool StatusListener::readStatusLine(QIODevice* file, int* value, QString* text)
{
    BoundedLineReader reader(file, 1, maximumLineLength);
    QByteArray line;
    reader.readLine(&line);
    // The line feed goes back, so the text stream drops a carriage return
    // before it exactly as it does in a whole file.
    line.append('\n');
    QTextStream stream(&line, QIODevice::ReadOnly);
    stream.setCodec("UTF-8");
    *text = stream.readLine().remove(QStringLiteral("Result="));
    bool converted = false;
    *value = text->toInt(&converted, 10);
    return converted;
}

void StatusListener::readStatusFile()
{
    PollingLoopScope scope(loop);
    qDebug() << "start reading status file";
    // The file was removed before this loop began; what happened to it
    // earlier does not count.
    fileChanges.forget();
    while (listening) {
        // A stop cuts the sleep short, and the file is still read once more:
        // the last code an ended engine wrote counts for the reset. A change
        // of the file cuts it short too.
        fileChanges.wait(loop, statusFilePath(), 300);
        QFile file(statusFilePath());
        // Not in text mode: it drops carriage returns before the bounded
        // reader can count them, so a file of them would be read whole.
        if (file.open(QIODevice::ReadOnly)) {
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
}
