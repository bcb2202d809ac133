/*
 * Reports close requests by signal, then ignores them, overriding what directly connected slots
 * chose.
 */
#include "mywidget.h"

#include <QCloseEvent>

MyWidget::MyWidget()
    : QWidget(nullptr)
{
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
}

void MyWidget::closeEvent(QCloseEvent* ev)
{
    emit closeWindow(ev);
    ev->ignore();
}
