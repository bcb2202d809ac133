#include "afterfirstframe.h"

#include <QQuickWindow>
#include <QTimer>

void AfterFirstFrame::run(QQuickWindow* window, int limitMs, std::function<void()> action)
{
    new AfterFirstFrame(window, limitMs, std::move(action));
}

AfterFirstFrame::AfterFirstFrame(QQuickWindow* window, int limitMs, std::function<void()> action)
    : QObject(window)
    , action(std::move(action))
{
    // Queued: the frame may be swapped on a render thread, and the action
    // runs after the frame has been handed over, not inside it.
    connect(window, &QQuickWindow::frameSwapped, this, &AfterFirstFrame::fire, Qt::QueuedConnection);
    QTimer::singleShot(limitMs, this, &AfterFirstFrame::fire);
}

void AfterFirstFrame::fire()
{
    if (!action)
        return;
    const std::function<void()> once = std::move(action);
    action = nullptr;
    deleteLater();
    once();
}
