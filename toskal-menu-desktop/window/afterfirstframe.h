#ifndef AFTERFIRSTFRAME_H
#define AFTERFIRSTFRAME_H

#include <QObject>

#include <functional>

class QQuickWindow;

// Runs an action once, on the window's thread, as soon as the window has
// shown its first frame, or once a time limit has passed if no frame came
// before it (a window that cannot draw must not hold the action back).
class AfterFirstFrame : public QObject
{
public:
    static void run(QQuickWindow* window, int limitMs, std::function<void()> action);

private:
    AfterFirstFrame(QQuickWindow* window, int limitMs, std::function<void()> action);
    void fire();

    std::function<void()> action;
};

#endif // AFTERFIRSTFRAME_H
