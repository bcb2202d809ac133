// The reference the application's start-up and memory are compared with: a
// widget window hosting a Qt Quick view through a window container, as the
// application does (with its exposer, see embeddedviewexposer.h), showing a 450x240 rectangle with one text
// and nothing else. Runs until it is ended by a signal.
#include "embeddedviewexposer.h"

#include <QApplication>
#include <QBoxLayout>
#include <QQuickView>
#include <QUrl>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    auto* view = new QQuickView();
    view->setSource(QUrl(QStringLiteral("qrc:/reference.qml")));

    QWidget window;
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, &window);
    QWidget* container = QWidget::createWindowContainer(view);
    container->setMinimumSize(view->size());
    layout->addWidget(container);
    window.setWindowTitle(QStringLiteral("Reference"));
    new EmbeddedViewExposer(&window, view);
    window.show();

    return QApplication::exec();
}
