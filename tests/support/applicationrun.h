#ifndef APPLICATIONRUN_H
#define APPLICATIONRUN_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// One run of the built application (TOSKAL_BUNDLE_DIR) as a desktop starts
// it, with its output (log lines) collected while the test waits. Ended
// with SIGTERM, then for good, when the run is destroyed.
class ApplicationRun : public QObject
{
    Q_OBJECT
public:
    static QString program();

    // Starts the application, or starter (a program that starts it, such
    // as an autostart reader) with arguments.
    explicit ApplicationRun(const QProcessEnvironment& environment, const QStringList& arguments = {},
                            const QString& starter = program());
    ~ApplicationRun() override;

    bool started() const { return isStarted; }
    qint64 pid() const { return process.processId(); }
    bool isRunning() const { return process.state() != QProcess::NotRunning; }
    const QByteArray& output() const { return collected; }
    int count(const QByteArray& text) const { return collected.count(text); }

    // Waits until the output holds text (false when the run ended before,
    // or after timeoutMs).
    bool waitForOutput(const QByteArray& text, int timeoutMs = 60000);
    bool waitForEnd(int timeoutMs = 60000);
    bool endedNormallyWith(int code) const;

    // The end of the output, for failure messages.
    QString describe() const;

private:
    QProcess process;
    QByteArray collected;
    bool isStarted = false;
};

#endif // APPLICATIONRUN_H
