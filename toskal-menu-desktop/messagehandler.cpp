#include "messagehandler.h"

#include "mainwindow.h"

#include <QByteArray>
#include <QDateTime>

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

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    const QString line = formatLogLine(type, context, msg);

    // One write per line: the stream's lock keeps lines of different threads
    // whole.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);

    if (insideHandler)
        return;
    if (MainWindow* window = mainWindow.load()) {
        insideHandler = true;
        window->appendText(line);
        insideHandler = false;
    }
}
