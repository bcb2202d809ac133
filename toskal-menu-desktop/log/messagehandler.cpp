#include "messagehandler.h"

#include "logfile.h"
#include "logrelay.h"

#include <QByteArray>
#include <QDateTime>

#include <atomic>

#include <cstdio>

namespace
{

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    default:
        return QString();
    }
}

// Set while this thread is inside the handler: a message raised while a line
// is handed on (for example a toolkit warning) is still written, but not
// handed on again, so it can never loop back into the handler.
thread_local bool insideHandler = false;

std::atomic<LogRelay*> logRelay{nullptr};

} // namespace

QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    const QDateTime now = QDateTime::currentDateTime();
    // One substitution pass, so "%1" and the like inside the text stay as
    // they are.
    const QString messagePart = QStringLiteral(": %1 (%2:%3, %4)")
                                    .arg(msg, QString::fromUtf8(context.file), QString::number(context.line),
                                         QString::fromUtf8(context.function));
    return now.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
           now.time().toString(Qt::TextDate) + QStringLiteral(": ") + levelWord(type) + messagePart;
}

void setLogFile(LogFile* file)
{
    LogFile::setCurrent(file);
}

void setLogRelay(LogRelay* relay)
{
    logRelay.store(relay);
}

void takeBackLogRelay(LogRelay* relay)
{
    logRelay.compare_exchange_strong(relay, nullptr);
}

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    const QString line = formatLogLine(type, context, msg);

    // One write per line: the stream's lock keeps lines of different threads
    // whole.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // The file first: by the time anyone has read the line on standard
    // output, its writer is already on the way.
    LogFile* file = LogFile::current();
    if (file) {
        // The same message from the same place back to back is one message
        // repeated, whatever the time; the engine's output is logged from one
        // place with this mark.
        LogFile::LineKind kind;
        kind.repeatKey = QByteArray::number(int(type)) + '\0' + QByteArray(context.file) + ':' +
                         QByteArray::number(context.line) + '\0' + QByteArray(context.function) + '\0' +
                         msg.toUtf8();
        kind.engineOutput = msg.startsWith(QLatin1String("[toskal] "));
        // The supervisor's lines: the engine is being started, or it ended
        // or could not be started.
        kind.engineStart = msg.startsWith(QLatin1String("starting \""));
        kind.failure = type == QtCriticalMsg || type == QtFatalMsg ||
                       msg.startsWith(QLatin1String("Toskal exited")) ||
                       msg.startsWith(QLatin1String("Engine could not be started"));
        file->append(bytes, kind);
    }
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // The toolkit ends the process after a fatal message: the line must be
    // on disk before.
    if (file && type == QtFatalMsg)
        file->flush();

    if (insideHandler)
        return;
    if (LogRelay* relay = logRelay.load()) {
        insideHandler = true;
        relay->appendText(line);
        insideHandler = false;
    }
}
