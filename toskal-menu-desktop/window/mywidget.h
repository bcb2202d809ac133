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
    // Shown, hidden, minimised or restored, whoever did it.
    void shownStateChanged();

protected:
    void closeEvent(QCloseEvent* ev) override;
    void changeEvent(QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    void hideEvent(QHideEvent* ev) override;
};

#endif // MYWIDGET_H
