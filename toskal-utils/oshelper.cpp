/*
 * Creates one helper on demand for reuse by later calls; autostart requests change nothing.
 */
#include "oshelper.h"

#include <QDebug>

OsHelper* OsHelper::_instance = nullptr;

OsHelper* OsHelper::instance()
{
    if (!_instance) {
        qDebug() << "Making a new instance of oshelper";
        _instance = new OsHelper();
    }
    return _instance;
}

bool OsHelper::setAutostart()
{
    return false;
}
