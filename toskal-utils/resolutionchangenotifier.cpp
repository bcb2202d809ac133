#include "resolutionchangenotifier.h"

ResolutionChangeNotifier* ResolutionChangeNotifier::_instance = nullptr;

ResolutionChangeNotifier* ResolutionChangeNotifier::instance(QObject* parent)
{
    if (!_instance)
        _instance = new ResolutionChangeNotifier(parent);
    return _instance;
}

ResolutionChangeNotifier::ResolutionChangeNotifier(QObject* parent)
    : QObject(parent)
{
}

ResolutionChangeNotifier::~ResolutionChangeNotifier() = default;

void ResolutionChangeNotifier::listenToResolution() {}
