// The scene as the person sees it, drawn offscreen by the software scene graph
// and compared pixel for pixel with the images kept beside this suite: the
// start as the controller sets it up, a few statuses, and each view opened.
// Start-up work may be moved or left for later; what is drawn may not change.
//
// TOSKAL_SCENE_IMAGES_WRITE=<folder> writes the images instead of comparing
// them, and TOSKAL_SCENE_QML=<folder> takes the scene's documents from a
// folder (the resource bundle's layout: every document side by side), so that
// the images can be made from a tree whose looks are known to be right.
#include "enginestate.h"
#include "enginestatus.h"
#include "scenecontract.h"
#include "scenestandins.h"
#include "scenestate.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace
{

constexpr int waitMs = 10000;

QQuickItem* child(QQuickItem* root, const char* name)
{
    return root->findChild<QQuickItem*>(QLatin1String(name));
}

} // namespace

class TestSceneImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(res);
        SceneContract::registerTypes();
    }

    void sceneLooksAsBefore_data()
    {
        QTest::addColumn<bool>("isTouch");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("engineCannotStart");
        QTest::addColumn<QString>("openedView");

        const QList<int> starting{EngineStatus::StartingUp};
        const QList<int> ready{EngineStatus::StartingUp, EngineStatus::Ready};
        QTest::newRow("finger-starting") << true << starting << false << QString();
        QTest::newRow("stylus-starting") << false << starting << false << QString();
        QTest::newRow("finger-ready") << true << ready << false << QString();
        QTest::newRow("stylus-ready") << false << ready << false << QString();
        QTest::newRow("not-connected")
            << true << QList<int>{EngineStatus::StartingUp, EngineStatus::NotConnected} << false << QString();
        QTest::newRow("engine-cannot-start") << true << starting << true << QString();
        QTest::newRow("input-view") << true << ready << false << QStringLiteral("inputSelection");
        QTest::newRow("settings-view") << true << ready << false << QStringLiteral("settingsView");
        QTest::newRow("resolution-warning") << true << ready << false << QStringLiteral("aspectRatioWarning");
    }

    void sceneLooksAsBefore()
    {
        QFETCH(bool, isTouch);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, engineCannotStart);
        QFETCH(QString, openedView);

        // Made first, so that they outlast the scene that calls them.
        EngineState engineState;
        SceneState scene;
        FakeMainWindow mainWindow;
        FakeSdk sdk;
        QQuickView view;
        SceneContract::provideState(view.engine(), &engineState, &scene);
        view.rootContext()->setContextProperty(QStringLiteral("mainwindow"), &mainWindow);
        view.rootContext()->setContextProperty(QStringLiteral("sdk"), &sdk);
        view.rootContext()->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));
        const QString qmlFolder = qEnvironmentVariable("TOSKAL_SCENE_QML");
        view.setSource(qmlFolder.isEmpty()
                           ? QUrl(QStringLiteral("qrc:/qml/main.qml"))
                           : QUrl::fromLocalFile(QDir(qmlFolder).filePath(QStringLiteral("main.qml"))));
        QCOMPARE(view.status(), QQuickView::Ready);
        QQuickItem* root = view.rootObject();

        // As the controller starts it. Nothing turns: the spinner would be
        // caught at a different step in each run.
        engineState.setTouch(isTouch);
        scene.showStartSettings(QStringLiteral("4.2.0"), true, 0);
        scene.showSceneShown(false);
        if (engineCannotStart)
            scene.showEngineFailure(true, QStringLiteral("The program toskal-main was not found."),
                                    QStringLiteral("last line of the engine"));
        for (int status : statuses)
            engineState.report(status);

        QSignalSpy frames(&view, &QQuickWindow::frameSwapped);
        view.show();
        QVERIFY(frames.wait(waitMs));

        if (openedView == QLatin1String("aspectRatioWarning")) {
            QVERIFY(QMetaObject::invokeMethod(child(root, "aspectRatioWarning"), "show"));
        } else if (!openedView.isEmpty()) {
            QQuickItem* opened = child(root, openedView.toLatin1().constData());
            QVERIFY(opened);
            // As the view's button in the main view opens it.
            QVERIFY(QMetaObject::invokeMethod(child(root, "mainView"), "hide"));
            QVERIFY(QMetaObject::invokeMethod(opened, "show"));
            QTRY_COMPARE_WITH_TIMEOUT(
                QQmlProperty::read(opened, QStringLiteral("anchors.rightMargin")).toReal(), 0.0, waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(
                QQmlProperty::read(child(root, "mainView"), QStringLiteral("anchors.leftMargin")).toReal(),
                -root->width(), waitMs);
        }
        const bool loading = root->property("isLoading").toBool();
        QQuickItem* indicator = child(root, "loadingIndicator");
        QTRY_COMPARE_WITH_TIMEOUT(indicator->opacity(), loading ? 1.0 : 0.0, waitMs);

        // Drawn again until two frames in a row agree: whatever still moved
        // has come to rest. Each image is what a new frame left on the screen.
        const auto grabNextFrame = [&] {
            frames.clear();
            view.update();
            if (!frames.wait(waitMs))
                return QImage();
            return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        QImage drawn = grabNextFrame();
        const auto atRest = [&] {
            const QImage previous = drawn;
            drawn = grabNextFrame();
            return !drawn.isNull() && drawn == previous;
        };
        QTRY_VERIFY_WITH_TIMEOUT(atRest(), waitMs);
        QVERIFY2(!drawn.isNull(), "nothing drawn");
        const QString name = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
        const QString writeTo = qEnvironmentVariable("TOSKAL_SCENE_IMAGES_WRITE");
        if (!writeTo.isEmpty()) {
            QVERIFY(drawn.save(QDir(writeTo).filePath(name)));
            return;
        }
        const QImage expected =
            QImage(QStringLiteral(TOSKAL_SCENE_IMAGES "/") + name).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!expected.isNull(), qPrintable(name));
        if (drawn != expected) {
            const QString kept = QDir(QDir::tempPath()).filePath(QStringLiteral("drawn-") + name);
            drawn.save(kept);
            QFAIL(qPrintable(QStringLiteral("%1 differs from the kept image; drawn: %2").arg(name, kept)));
        }
    }
};

int main(int argc, char* argv[])
{
    // The images are of this drawing and no other.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    TestSceneImages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sceneimages.moc"
