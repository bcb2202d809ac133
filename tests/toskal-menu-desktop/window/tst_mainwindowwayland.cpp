#include "globalsettings.h"
#include "mainwindow.h"
#include "modeprogramstandins.h"
#include "mywidget.h"
#include "waylandtestmain.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace
{

const int waitMs = 30000;

} // namespace

// The controller's window on a Wayland desktop (the reference compositor,
// headless) through the toolkit's Wayland plug-in: its scene draws and its
// menus open as pop-ups of the window. (A window minimised for want of a tray
// comes back only through the compositor here: a Wayland client cannot undo
// a minimise itself.)
class TestMainWindowWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void menusOpenOnTheWindow_data();
    void menusOpenOnTheWindow();
    void cleanupTestCase();

private:
    QMenu* menu(const QString& title) const;

    ModeProgramStandIns standIns;
    MainWindow* view = nullptr;
    MyWidget* window = nullptr;
};

QMenu* TestMainWindowWayland::menu(const QString& title) const
{
    for (QMenu* candidate : window->findChildren<QMenu*>()) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

void TestMainWindowWayland::initTestCase()
{
    // The processor-mode programs only leave their record here.
    QVERIFY(standIns.isReady());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));

    Q_INIT_RESOURCE(res);
    const QWidgetList before = QApplication::topLevelWidgets();
    view = new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
    mainWindow = view;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget) && qobject_cast<MyWidget*>(widget))
            window = static_cast<MyWidget*>(widget);
    }
    QVERIFY(window);
    QSignalSpy frames(view, &QQuickWindow::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, waitMs);
}

void TestMainWindowWayland::menusOpenOnTheWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("File") << QStringLiteral("File");
    QTest::newRow("Calibration") << QStringLiteral("Calibration");
}

void TestMainWindowWayland::menusOpenOnTheWindow()
{
    QFETCH(QString, title);
    QMenu* opened = menu(title);
    QVERIFY(opened);
    opened->popup(window->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY_WITH_TIMEOUT(opened->windowHandle() && opened->windowHandle()->isExposed(), waitMs);
    QCOMPARE(opened->windowHandle()->transientParent(), window->windowHandle());
    opened->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!opened->windowHandle()->isExposed(), waitMs);
}

void TestMainWindowWayland::cleanupTestCase()
{
    delete window; // takes its controller with it
    mainWindow = nullptr;
}

TOSKAL_WAYLAND_TEST_MAIN(TestMainWindowWayland)

#include "tst_mainwindowwayland.moc"
