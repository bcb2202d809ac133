/*
 * Puts its own Qt message handler in front of the present one and stores each text before passing
 * the message on. The static handler reaches the object through the global pointer active, so one
 * capture at a time can record. The mutex guards the stored lines and the previous handler.
 */
#include "logcapture.h"

#include <atomic>

namespace
{
std::atomic<LogCapture*> active{nullptr};
}

LogCapture::LogCapture()
{
    // A worker thread may log the moment the handler is in place; it finds
    // the previous handler once this lock is released.
    const std::lock_guard<std::mutex> lock(mutex);
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // Restored before active is cleared, because the handler drops a message without passing it on
    // while active is null.
    qInstallMessageHandler(previous);
    active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    LogCapture* self = active;
    if (!self)
        return;
    QtMessageHandler next = nullptr;
    {
        const std::lock_guard<std::mutex> lock(self->mutex);
        self->recorded.append(msg);
        // Copied under the lock but called after it, so the previous handler does not run with the
        // mutex held.
        next = self->previous;
    }
    if (next)
        next(type, context, msg);
}

QStringList LogCapture::lines() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

int LogCapture::count(const QString& fragment) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const QString& line : recorded)
        n += line.contains(fragment) ? 1 : 0;
    return n;
}

int LogCapture::indexOf(const QString& fragment, int from) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (int i = qMax(0, from); i < recorded.size(); ++i) {
        if (recorded.at(i).contains(fragment))
            return i;
    }
    return -1;
}

void LogCapture::clear()
{
    const std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}
