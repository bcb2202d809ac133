#ifndef ENGINESTATE_H
#define ENGINESTATE_H

#include <QObject>
#include <QString>

class SdkHelper;
class StatusListener;

// The engine as the application shows it: the last status reported, its
// words, whether commands may be given, whether a command keeps the engine
// busy, the chosen input and whether the engine process runs. The scene binds
// to it (the singleton EngineState of Toskal.Engine 1.0, see scenecontract.h);
// the window, the bus and the diagnostics read it. Only a real change of a
// value is signalled.
//
// Every status report also ends the pending command: the engine has answered
// it, or it has ended and is being started again (Recovering, reported before
// the supervisor looks for a command to send again), so the command is not
// repeated after an engine end.
class EngineState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    // Styled text: its one tag is the line break.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // Commands may be given: the status allows them and none keeps the
    // engine busy.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    // Finger input; false means stylus.
    Q_PROPERTY(bool touch READ isTouch WRITE setTouch NOTIFY touchChanged)
    Q_PROPERTY(bool engineRunning READ isEngineRunning NOTIFY engineRunningChanged)

public:
    // Follows engine's own status reports and its process; without one (the
    // scene's suites) it knows only what it is told.
    explicit EngineState(SdkHelper* engine = nullptr, QObject* parent = nullptr);

    // From here on also the status file's codes.
    void follow(StatusListener* listener);

    int status() const { return code; }
    QString statusText() const { return text; }
    bool isReady() const { return allowsCommands(code) && !loading; }
    bool isLoading() const { return loading; }
    bool isTouch() const { return touch; }
    bool isEngineRunning() const { return running; }

    // Nothing known yet, not connected or engine trouble: commands would only
    // queue up, so none is offered.
    static bool allowsCommands(int status);

public slots:
    // A status notification, repeats included: shown, the pending command
    // dropped, then reported.
    void report(int id);
    // Shown without being a notification: the engine is started anew.
    void setStatus(int id);
    // Busy with a command until the status changes.
    void startLoading();
    void setTouch(bool isTouch);

signals:
    // After each report, repeats included, once it is shown.
    void reported(int id);
    void statusChanged();
    void statusTextChanged();
    void readyChanged();
    void loadingChanged();
    void touchChanged();
    void engineRunningChanged();

private:
    void followEngineProcess();
    void setLoading(bool on);

    SdkHelper* engine;
    int code;
    QString text;
    bool loading = false;
    bool touch = true;
    bool running = false;
};

#endif // ENGINESTATE_H
