#ifndef LOGWINDOW_H
#define LOGWINDOW_H

#include <QQmlApplicationEngine>
#include <QString>

class LogView;
class QWidget;

// A tool window that lists the application's log lines. The text lives in its
// own scene ("qrc:/qml/LogWindow.qml"); the operations call the scene's root
// functions by name.
class LogWindow : public QQmlApplicationEngine
{
    Q_OBJECT
public:
    // The most recent lines kept, so an application that runs for days keeps
    // a window of bounded size: hours of ordinary use, a few megabytes. The
    // characters are bounded too, for an engine that writes very long lines;
    // lines of up to 200 characters never reach that bound first.
    static constexpr int maximumLines = 10000;
    static constexpr qint64 maximumCharacters = 2000000;

    // The argument is not used: the window is a top-level window of its own.
    explicit LogWindow(QWidget* parent = nullptr);

    // Appends text as a line of its own. May be called from any thread: the
    // text is handed to the window's thread and appended there later.
    void appendText(QString text);
    void show();
    void hide();
    // Must be called on the window's thread.
    bool isVisible();

private:
    QObject* root() const;
};

#endif // LOGWINDOW_H
