#include "resolutionchangenotifier.h"

#include "testwaits.h"

#include <QDebug>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

ResolutionChangeNotifier* ResolutionChangeNotifier::_instance = nullptr;

ResolutionChangeNotifier* ResolutionChangeNotifier::instance(QObject* parent)
{
    // The parent counts only in the call that creates the object; later calls ignore it.
    if (!_instance)
        _instance = new ResolutionChangeNotifier(parent);
    return _instance;
}

ResolutionChangeNotifier::ResolutionChangeNotifier(QObject* parent)
    : QObject(parent)
    , sizePublished(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    followScreens();
    lastWidth = desktopWidth();
    lastHeight = desktopHeight();
    listening = true;
    loop.start(this, [this]() { listenToResolution(); });
}

ResolutionChangeNotifier::~ResolutionChangeNotifier()
{
    if (_instance == this)
        _instance = nullptr;
    listening = false;
    loop.stopAndWait();
    if (sizePublished >= 0)
        ::close(sizePublished);
}

void ResolutionChangeNotifier::listenToResolution()
{
    PollingLoopScope scope(loop);
    while (listening) {
        // The size changes only when the GUI thread publishes a screen's
        // change: until then there is nothing to compare, and the thread
        // sleeps. Once told, it waits out the period as before, so changes
        // within it are seen together, and one undone within it not at all.
        if (sizePublished >= 0) {
            while (listening && !loop.sleepUntilReadable(aDayMs, sizePublished)) {
            }
            std::uint64_t count = 0;
            if (::read(sizePublished, &count, sizeof count) < 0) {
                // Nothing to take: another look finds the same size.
            }
            if (!listening)
                break;
        }
        loop.sleep(TestWaits::ms("resolution-watch", 1000));
        if (!listening)
            break;
        if (desktopWidth() == lastWidth && desktopHeight() == lastHeight)
            continue;
        qDebug() << "Resolution changed, notify";
        lastWidth = desktopWidth();
        lastHeight = desktopHeight();
        emit resolutionChanged(lastWidth, lastHeight);
    }
}

void ResolutionChangeNotifier::followScreens()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    for (QScreen* screen : QGuiApplication::screens())
        followScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        followScreen(screen);
        publishDesktopSize();
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this, &ResolutionChangeNotifier::publishDesktopSize);
    // The removed screen may still be listed while the signal is delivered.
    connect(app, &QGuiApplication::screenRemoved, this, &ResolutionChangeNotifier::publishDesktopSize,
            Qt::QueuedConnection);
    publishDesktopSize();
}

void ResolutionChangeNotifier::followScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ResolutionChangeNotifier::publishDesktopSize);
    connect(screen, &QScreen::virtualGeometryChanged, this, &ResolutionChangeNotifier::publishDesktopSize);
}

void ResolutionChangeNotifier::publishDesktopSize()
{
    // The desktop spans the primary screen and the screens beside it.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary ? primary->virtualGeometry() : QRect();
    const auto width = static_cast<std::uint32_t>(desktop.width());
    const auto height = static_cast<std::uint32_t>(desktop.height());
    desktopSize = (std::uint64_t(width) << 32) | height;
    const std::uint64_t one = 1;
    if (sizePublished >= 0 && ::write(sizePublished, &one, sizeof one) < 0) {
        // Fails only on a full counter, which is readable anyway.
    }
}

int ResolutionChangeNotifier::desktopWidth() const
{
    return static_cast<int>(static_cast<std::uint32_t>(desktopSize.load() >> 32));
}

int ResolutionChangeNotifier::desktopHeight() const
{
    // The cast drops the upper half, leaving 1440 in that example.
    return static_cast<int>(static_cast<std::uint32_t>(desktopSize.load()));
}
