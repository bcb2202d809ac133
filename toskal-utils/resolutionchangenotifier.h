#ifndef RESOLUTIONCHANGENOTIFIER_H
#define RESOLUTIONCHANGENOTIFIER_H

#include "pollingloopcontrol.h"

#include <QObject>

#include <atomic>
#include <cstdint>

class QScreen;

// Compares the desktop size once a second on a worker thread and signals
// changes; the thread sleeps while no screen has reported a change.
class ResolutionChangeNotifier : public QObject
{
    Q_OBJECT
public:
    static ResolutionChangeNotifier* instance(QObject* parent = nullptr);
    // Stops the polling loop and waits until it has returned.
    ~ResolutionChangeNotifier() override;

signals:
    void resolutionChanged(int width, int height);

private slots:
    void listenToResolution();

private:
    explicit ResolutionChangeNotifier(QObject* parent);

    // The desktop belongs to the GUI thread: there its size is taken whenever
    // a screen changes and kept in one atomic word, which the loop reads.
    void followScreens();
    void followScreen(QScreen* screen);
    void publishDesktopSize();
    int desktopWidth() const;
    int desktopHeight() const;

    int lastWidth = 0;
    int lastHeight = 0;
    std::atomic<bool> listening{false};

    std::atomic<std::uint64_t> desktopSize{0};
    // Readable once the size has been published anew (an eventfd).
    int sizePublished = -1;
    static constexpr int aDayMs = 24 * 3600 * 1000;
    PollingLoopControl loop;

    static ResolutionChangeNotifier* _instance;
};

#endif // RESOLUTIONCHANGENOTIFIER_H
