#include "embeddedviewexposer.h"
#include "waylandtestmain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QQuickView>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace
{

const int waitMs = 30000;

} // namespace

// A Qt Quick view inside a widget window, on a Wayland desktop (the
// reference compositor, headless), through the toolkit's Wayland plug-in,
// which is where an embedded view is left unexposed: it draws when the
// window is shown, and again when the window is shown after a hide.
class TestEmbeddedViewExposer : public QObject
{
    Q_OBJECT
private slots:
    void viewDrawsAtEveryShow();
};

void TestEmbeddedViewExposer::viewDrawsAtEveryShow()
{
    QWidget window;
    auto* view = new QQuickView();
    view->setColor(Qt::darkBlue);
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, &window);
    QWidget* container = QWidget::createWindowContainer(view);
    container->setMinimumSize(200, 100);
    layout->addWidget(container);
    new EmbeddedViewExposer(&window, view);
    QSignalSpy frames(view, &QQuickWindow::frameSwapped);

    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, waitMs);
    QVERIFY(view->isExposed());

    window.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!view->isExposed(), waitMs);
    frames.clear();
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, waitMs);
    QVERIFY(view->isExposed());
}

TOSKAL_WAYLAND_TEST_MAIN(TestEmbeddedViewExposer)

#include "tst_embeddedviewexposer.moc"
