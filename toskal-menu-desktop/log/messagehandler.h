#ifndef MESSAGEHANDLER_H
#define MESSAGEHANDLER_H

#include <QString>
#include <QtGlobal>

// The process-wide log handler: writes every message of every thread as one
// line "dd.MM.yyyy hh:mm:ss: <Level>: <text> (<file>:<line>, <function>)" to
// standard output, to the log file when one is set, and to the log relay
// (the log window's) when one is set.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

class LogFile;
class LogRelay;

// Where myMessageOutput also writes each line, or null for standard output
// only (LogFile::setCurrent). The file must outlive every message logged
// while it is set.
void setLogFile(LogFile* file);

// The relay that also takes each line, or null. Its owner sets it once the
// relay exists and takes it back before the relay goes; taking back a relay
// that is not the current one leaves the current one as it is.
void setLogRelay(LogRelay* relay);
void takeBackLogRelay(LogRelay* relay);

// The line myMessageOutput writes for a message, without the line feed.
QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg);

#endif // MESSAGEHANDLER_H
