#ifndef MYWIDGET_H
#define MYWIDGET_H

#include <QWidget>

class QCloseEvent;

// The application's top-level window. It never closes itself: a close request
// of the window system is only reported, and the controller decides (it
// hides the window to the background).
class MyWidget : public QWidget
{
    Q_OBJECT
public:
    MyWidget();

signals:
    void closeWindow(QCloseEvent* ev);

protected:
    void closeEvent(QCloseEvent* ev) override;
};

#endif // MYWIDGET_H
