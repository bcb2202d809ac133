/*
 * Makes the one helper on the first call of instance(), so the parent passed then is the one that
 * counts; the destructor clears the pointer, and a later call would make a new helper.
 */
#include "sdkhelper.h"

SdkHelper* SdkHelper::_instance = nullptr;

SdkHelper* SdkHelper::instance(QObject* parent)
{
    if (!_instance)
        _instance = new SdkHelper(parent);
    return _instance;
}

SdkHelper::SdkHelper(QObject* parent)
    : QObject(parent)
{
}

SdkHelper::~SdkHelper() { _instance = nullptr; }
QString SdkHelper::argumentFor(int) { return {}; }
void SdkHelper::resetLastAction() {}
void SdkHelper::startToskal() {}
void SdkHelper::trigger(SdkHelper::Action action) { trigger(int(action)); }
void SdkHelper::trigger(int) {}
void SdkHelper::onFinished(int, QProcess::ExitStatus) {}
void SdkHelper::processTrigger(int) {}
void SdkHelper::onReadyRead() {}
