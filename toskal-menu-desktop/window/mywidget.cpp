/*
 * Passes the window's close, state and visibility events on as signals.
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
    // Ignored after the signal, so the window stays open even if a directly connected slot
    // accepted the event.
    ev->ignore();
}

void MyWidget::changeEvent(QEvent* ev)
{
    QWidget::changeEvent(ev);
    if (ev->type() == QEvent::WindowStateChange)
        emit shownStateChanged();
}

void MyWidget::showEvent(QShowEvent* ev)
{
    QWidget::showEvent(ev);
    emit shownStateChanged();
}

void MyWidget::hideEvent(QHideEvent* ev)
{
    QWidget::hideEvent(ev);
    emit shownStateChanged();
}
