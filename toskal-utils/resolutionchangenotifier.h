#ifndef RESOLUTIONCHANGENOTIFIER_H
#define RESOLUTIONCHANGENOTIFIER_H

#include <QObject>

#include <atomic>

// Polls the desktop size once a second on a worker thread and signals changes.
class ResolutionChangeNotifier : public QObject
{
    Q_OBJECT
public:
    static ResolutionChangeNotifier* instance(QObject* parent = nullptr);
    ~ResolutionChangeNotifier() override;

signals:
    void resolutionChanged(int width, int height);

private slots:
    void listenToResolution();

private:
    explicit ResolutionChangeNotifier(QObject* parent);

    int lastWidth = 0;
    int lastHeight = 0;
    std::atomic<bool> listening{false};

    static ResolutionChangeNotifier* _instance;
};

#endif // RESOLUTIONCHANGENOTIFIER_H
