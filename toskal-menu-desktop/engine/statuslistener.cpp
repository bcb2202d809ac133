#include "statuslistener.h"

#include "boundedlinereader.h"
#include "enginestatus.h"
#include "filehelper.h"
#include "globalsettings.h"
#include "testwaits.h"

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
    startPolling();
}

StatusListener::~StatusListener()
{
    // The polling loop uses this object until it has seen the stop request:
    // here the wait has no limit.
    listening = false;
    loop.stopAndWait();
    if (_instance == this)
        _instance = nullptr;
}

void StatusListener::stopPolling()
{
    listening = false;
    if (!loop.stopAndWait(stopWaitMs))
        qDebug() << "gave up waiting for the status polling to stop after" << stopWaitMs << "ms";
}

void StatusListener::startPolling()
{
    ++loopsStarted;
    loop.start(this, [this]() { readStatusFile(); });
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
    startPolling();
}

void StatusListener::resetForNewEngine()
{
    qDebug() << "status reset for a new engine, was: " << status;
    stopPolling();
    listening = true;
    status = EngineStatus::Unknown;
    QFile::remove(statusFilePath());
    startPolling();
}

bool StatusListener::readStatusLine(QIODevice* file, int* value, QString* text)
{
    // Only the first line counts: nothing past its bound is read.
    BoundedLineReader reader(file, 1, maximumLineLength, maximumLineLength + 1);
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
    const int ticket = ++loopTickets;
    qDebug() << "start reading status file";
    // The file was removed before this loop began; what happened to it
    // earlier does not count.
    fileChanges.forget();
    bool opened = false;
    while (listening && ticket == loopsStarted) {
        // A stop cuts the sleep short, and the file is still read once more:
        // the last code an ended engine wrote counts for the reset. A change
        // of the file cuts it short too. Where the kernel tells every change
        // of the folder, a file that was read is read again only when it
        // changes, or at the slow safety check; a missing file is looked for
        // on every poll.
        const int poll = TestWaits::ms("status-poll", pollMs);
        fileChanges.wait(loop, statusFilePath(), poll,
                         opened ? TestWaits::ms("status-safety-check", safetyCheckMs) : poll);
        const QString path = statusFilePath();
        QFile file;
        QString problem;
        // Not in text mode: it drops carriage returns before the bounded
        // reader can count them, so a file of them would be read whole. Only
        // a regular file is read, and the open never waits: a pipe in its
        // place would hold this loop, and the reset waiting for it, for good.
        opened = FileHelper::openRegularFile(&file, path, &problem);
        // A loop that was given up while it hung in the open leaves the
        // status and the file watch to its successor.
        if (ticket != loopsStarted)
            break;
        if (opened) {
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
            qDebug() << "Could not open the file!" << path;
        }
        // Why it cannot be read, once per change; a missing file is the
        // normal state between an engine's end and its successor's first code.
        if (problem != lastProblem) {
            if (!problem.isEmpty() && problem != QLatin1String("missing"))
                qDebug().noquote() << "The status file" << path << "cannot be read:" << problem;
            lastProblem = problem;
        }
    }
}
