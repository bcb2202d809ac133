// The scene under a desktop that scales its texts: twice the usual font
// resolution doubles the whole scene, so each text keeps the room it was laid
// out for instead of growing out of its control.
#include "enginestate.h"
#include "scenecontract.h"
#include "scenestandins.h"
#include "scenestate.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

class TestSceneTextScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(res);
        SceneContract::registerTypes();
    }

    void sceneGrowsWithTheFontResolution()
    {
        EngineState engineState;
        SceneState sceneState;
        QQuickView view;
        FakeMainWindow mainWindow;
        FakeSdk sdk;
        SceneContract::provideState(view.engine(), &engineState, &sceneState);
        view.rootContext()->setContextProperty(QStringLiteral("mainwindow"), &mainWindow);
        view.rootContext()->setContextProperty(QStringLiteral("sdk"), &sdk);
        view.rootContext()->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));
        view.setSource(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        QQuickItem* root = view.rootObject();
        // Bound to the state objects.
        QCOMPARE(root->property("statusText").toString(), QStringLiteral("Starting up..."));

        QCOMPARE(root->property("textScale").toReal(), 2.0);
        QCOMPARE(QSizeF(root->width(), root->height()), QSizeF(900, 480));
        QCOMPARE(view.size(), QSize(900, 480));

        // A control covers twice its own size on the screen, and stays inside.
        auto* button = root->findChild<QQuickItem*>(QStringLiteral("calibrateTouchBtn"));
        QVERIFY(button);
        const QRectF onScene = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QCOMPARE(onScene.size(), QSizeF(button->width(), button->height()) * 2);
        QVERIFY(QRectF(0, 0, 900, 480).contains(onScene));
    }
};

int main(int argc, char* argv[])
{
    // As a desktop at twice the usual text size sets it (Xft.dpi 192).
    qputenv("QT_FONT_DPI", "192");
    QGuiApplication application(argc, argv);
    TestSceneTextScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scenetextscale.moc"
