#ifndef PLATFORM_APPLICATION_H
#define PLATFORM_APPLICATION_H

#include "runtime.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QSocketNotifier;

namespace platform
{

// Selectors the system sends to the application delegate.
constexpr Selector reopenSelector = "applicationShouldHandleReopen:hasVisibleWindows:";
constexpr Selector terminateSelector = "applicationShouldTerminate:";

// The delegate's answer to a termination request.
using TerminateReply = unsigned long;
constexpr TerminateReply TerminateCancel = 0;
constexpr TerminateReply TerminateNow = 1;
constexpr TerminateReply TerminateLater = 2;

// Implementation types of the two delegate methods; further arguments are
// (Id application, int hasVisibleWindows) and (Id application).
using ReopenMethod = bool (*)(Id self, Selector selector, ...);
using TerminateMethod = TerminateReply (*)(Id self, Selector selector, ...);

// The running GUI application as the desktop sees it. It owns a delegate
// object whose methods answer the desktop's requests:
// - a termination request (SIGTERM, SIGINT or SIGHUP, or the session
//   manager's quit) is sent as terminateSelector; without such a method it
//   is dropped;
// - a reopen request (another launch of the application while this one runs,
//   see listenForReopen) is sent as reopenSelector; without such a method
//   nothing happens.
class Application : public QObject
{
    Q_OBJECT
public:
    // The application of this process, made on first use; none while no GUI
    // application object exists.
    static Application* shared();

    ~Application() override;

    Id delegate() const { return currentDelegate; }
    void setDelegate(Id delegate);

    // Sends the delegate the reopen request; returns its answer, or false when
    // it has no such method.
    bool handleReopen();
    // Sends the delegate the termination request and acts on its answer:
    // quits the event loop on TerminateNow, does nothing otherwise. Returns the
    // answer.
    TerminateReply handleTerminate();

    // Accepts reopen requests for the single instance identified by key from
    // other processes of the same user. Returns false when it cannot listen.
    bool listenForReopen(const QString& key);
    // Asks the running instance identified by key to reopen its window;
    // returns whether the request was delivered.
    static bool requestReopen(const QString& key, int timeoutMs = 2000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Application(QObject* parent);
    void installSignalHandlers();
    void restoreSignalHandlers();
    void onSignalPipeReadable();
    void onReopenConnection();
    static QString reopenServerName(const QString& key);

    RuntimeClass delegateClass{"ToskalApplicationDelegate"};
    RuntimeObject delegateObject{&delegateClass};
    Id currentDelegate = &delegateObject;
    RuntimeObject applicationObject{nullptr};

    QSocketNotifier* signalNotifier = nullptr;
    QLocalServer* reopenServer = nullptr;

    static QPointer<Application> sharedInstance;
};

} // namespace platform

#endif // PLATFORM_APPLICATION_H
