#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QString>
#include <QStringList>

#include <mutex>

// Records the text of every message logged in this process (from any thread)
// while it exists, and still passes each one on to the previous handler.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    int count(const QString& fragment) const;
    bool contains(const QString& fragment) const { return count(fragment) > 0; }
    // Index of the first line containing fragment at or after from, or -1.
    int indexOf(const QString& fragment, int from = 0) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg);

    // A standard mutex rather than the toolkit's: the thread checker sees
    // its locking, so messages from worker threads are not taken for races.
    mutable std::mutex mutex;
    QStringList recorded;
    QtMessageHandler previous = nullptr;
};

#endif // LOGCAPTURE_H
