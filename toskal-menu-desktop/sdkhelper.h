#ifndef SDKHELPER_H
#define SDKHELPER_H

#include <QObject>
#include <QProcess>

#include <atomic>

// Supervises the engine process and sends commands to it through the command
// tool. A singleton whose parent is the main window controller.
class SdkHelper : public QObject
{
    Q_OBJECT
public:
    enum Action {
        AutoCalibration = 0,
        ManualCalibration = 1,
        SensorViewer = 2,
        ParallaxCorrection = 4,
        StylusInput = 9,
        FingerInput = 10,
        ResetCalibration = 11,
        PauseResumeCalibration = 12,
        SinglePointerMode = 14,
        MultiPointerMode = 15,
        ScanrailCalibration = 16,
        OffsetCorrection = 17,
    };

    static SdkHelper* instance(QObject* parent = nullptr);
    ~SdkHelper() override;

    // The command tool's one-character argument for a command code; empty
    // when the code has none.
    static QString argumentFor(int action);

    void resetLastAction();

signals:
    void statusChanged(int id);

public slots:
    void startToskal();
    void trigger(SdkHelper::Action action);
    void trigger(int action);

private slots:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void processTrigger(int action);
    void onReadyRead();

private:
    explicit SdkHelper(QObject* parent);

    QProcess* process = nullptr;
    std::atomic<int> lastAction{-1};
    std::atomic<int> lastActionRetries{0};
    std::atomic<int> restartCount{0};

    static SdkHelper* _instance;
};

#endif // SDKHELPER_H
