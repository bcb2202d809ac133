#ifndef SCENESTANDINS_H
#define SCENESTANDINS_H

// Stand-ins for the objects the controller publishes to the scene as
// "mainwindow" and "sdk": they record what the scene calls. tst_scenestandins
// keeps them in step with the real MainWindow and SdkHelper.
#include "enginecommands.h"

#include <QMetaEnum>
#include <QObject>
#include <QStringList>
#include <QVariantList>

// Records which controller slots the scene calls; a command given through
// runCommand is recorded by its name ("ManualCalibration") among the calls,
// and by its code among the codes.
class FakeMainWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(QVariantList codes READ codes NOTIFY callsChanged)
    Q_PROPERTY(QString osName MEMBER osName)
public:
    explicit FakeMainWindow(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QStringList calls() const { return recorded; }
    QVariantList codes() const { return recordedCodes; }
    Q_INVOKABLE void clear()
    {
        recorded.clear();
        recordedCodes.clear();
        emit callsChanged();
    }

    QString osName = QStringLiteral("mac");

public slots:
    void runCommand(int action)
    {
        recordedCodes.append(action);
        const char* name = QMetaEnum::fromType<EngineCommand::Action>().valueToKey(action);
        record(name ? QString::fromLatin1(name) : QString::number(action));
    }
    void openLogWindow() { record(QStringLiteral("openLogWindow")); }
    void toggleAutoStart() { record(QStringLiteral("toggleAutoStart")); }
    void toggleProcessorIdleMode() { record(QStringLiteral("toggleProcessorIdleMode")); }
    void toggleKeepACpuAwake() { record(QStringLiteral("toggleKeepACpuAwake")); }
    void restartEngine() { record(QStringLiteral("restartEngine")); }
    QString os() { return osName; }

signals:
    void callsChanged();

private:
    void record(const QString& call)
    {
        recorded.append(call);
        emit callsChanged();
    }

    QStringList recorded;
    QVariantList recordedCodes;
};

// Records the command codes sent through "sdk"; the scene gives its commands
// through mainwindow.runCommand and sends nothing here.
class FakeSdk : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList codes READ codes NOTIFY codesChanged)
public:
    explicit FakeSdk(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QVariantList codes() const { return recorded; }
    Q_INVOKABLE void clear()
    {
        recorded.clear();
        emit codesChanged();
    }

public slots:
    void trigger(int code)
    {
        recorded.append(code);
        emit codesChanged();
    }

signals:
    void codesChanged();

private:
    QVariantList recorded;
};

#endif // SCENESTANDINS_H
