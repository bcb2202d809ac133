#include "lazyextensionicons.h"
#include "resourceicon.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

// What the window needs of images before its first frame loads no image
// format plug-in: its two PNG icons are read by the toolkit's own reader, and
// the menu bar's extension arrow only when it is drawn.
class TestImagePlugins : public QObject
{
    Q_OBJECT

private:
    static bool imagePluginLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(res);
        QVERIFY(!imagePluginLoaded());
    }

    void startNeedsNoPlugin()
    {
        QApplication::setStyle(new LazyExtensionIcons);
        for (const char* path : {":/qml/Toskal-V.png", ":/qml/Quillmark.png"}) {
            const QIcon icon = ResourceIcon::fromPng(QString::fromLatin1(path));
            QVERIFY(!icon.isNull());
            QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
        }
        QWidget window;
        auto* menuBar = new QMenuBar(&window);
        menuBar->addMenu(QStringLiteral("File"));
        QVERIFY(!imagePluginLoaded());

        // Drawn, the arrow is there as the style draws it.
        QToolButton* extension = menuBar->findChild<QToolButton*>();
        QVERIFY(extension);
        QVERIFY(!extension->icon().pixmap(16).isNull());
    }

    // The fixture sees the plug-ins come: an icon made from a file's name
    // loads them.
    void iconByFileNameLoadsThem()
    {
        const QIcon icon(QStringLiteral(":/qml/Toskal-V.png"));
        QVERIFY(!icon.isNull());
        QVERIFY(imagePluginLoaded());
    }
};

QTEST_MAIN(TestImagePlugins)
#include "tst_imageplugins.moc"
