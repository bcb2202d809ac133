#include "globalsettings.h"

#include <QCoreApplication>

GS* GS::_instance = nullptr;

GS* GS::instance()
{
    if (!_instance)
        _instance = new GS();
    return _instance;
}

GS* GS::load(QString) { return nullptr; }
GS::GS() = default;
GS::~GS() = default;
void GS::loadUserSettings() {}
void GS::saveUserSettings() {}
void GS::init() {}
void GS::storeText(const std::string&, const char**) {}
void GS::onResolutionChanged(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
}
void GS::computeDerivedValues() {}
