#ifndef MESSAGEHANDLER_H
#define MESSAGEHANDLER_H

#include <QString>
#include <QtGlobal>

// The process-wide log handler: writes every message of every thread as one
// line "dd.MM.yyyy hh:mm:ss: <Level>: <text> (<file>:<line>, <function>)" to
// standard output and hands the same line to the main window controller once
// it exists, and to the log file when one is set.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

class LogFile;

// Where myMessageOutput also writes each line, or null for standard output
// only. The file must outlive every message logged while it is set.
void setLogFile(LogFile* file);
LogFile* currentLogFile();

// The line myMessageOutput writes for a message, without the line feed.
QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg);

#endif // MESSAGEHANDLER_H
