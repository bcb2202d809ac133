#include "statuslistener.h"

StatusListener* StatusListener::_instance = nullptr;

StatusListener* StatusListener::instance()
{
    if (!_instance)
        _instance = new StatusListener();
    return _instance;
}

StatusListener::StatusListener() = default;
StatusListener::~StatusListener() { _instance = nullptr; }
int StatusListener::currentStatus() const { return status; }
void StatusListener::resetWithProblem() {}
void StatusListener::readStatusFile() {}
