#include "logcapture.h"
#include "scenegraphchoice.h"
#include "westonsession.h"
#include "xvfbsession.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

#include <cstdio>

using SceneGraphChoice::Renderer;

// How the scene is drawn: on a virtual display, whose OpenGL is Mesa drawn
// by the processor, the software scene graph; a graphics processor's
// OpenGL keeps the OpenGL scene graph.
class TestSceneGraphChoice : public QObject
{
    Q_OBJECT

private slots:
    // Renderer names as the drivers give them.
    void drawnByTheProcessor_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("accelerated");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("software");

        QTest::newRow("no OpenGL") << false << false << "" << true;
        QTest::newRow("llvmpipe") << true << false << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("llvmpipe, not said to be unaccelerated")
            << true << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << true << true << "softpipe" << true;
        QTest::newRow("swrast, EGL's driver name") << true << true << "swrast" << true;
        QTest::newRow("kms_swrast, EGL's driver name") << true << true << "kms_swrast" << true;
        QTest::newRow("said to be unaccelerated, unnamed") << true << false << "" << true;
        QTest::newRow("Intel") << true << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // Its shader compiler is LLVM as well; a graphics processor draws.
        QTest::newRow("AMD") << true << true << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)"
                             << false;
        QTest::newRow("iris, EGL's driver name") << true << true << "iris" << false;
        QTest::newRow("a driver that does not say") << true << true << "" << false;
    }

    void drawnByTheProcessor()
    {
        QFETCH(bool, available);
        QFETCH(bool, accelerated);
        QFETCH(QString, name);
        QFETCH(bool, software);
        Renderer renderer;
        renderer.available = available;
        renderer.accelerated = accelerated;
        renderer.name = name;
        QCOMPARE(SceneGraphChoice::isSoftware(renderer), software);
    }

    // The environment decides where it names a scene graph: nothing is set.
    // Runs first, before the choice below sets the process's scene graph.
    void environmentDecides()
    {
        LogCapture log;
        qputenv("QT_QUICK_BACKEND", "rhi");
        SceneGraphChoice::choose();
        qunsetenv("QT_QUICK_BACKEND");
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QString());
        QCOMPARE(log.count(QStringLiteral("Scene graph:")), 1);
        QVERIFY(log.contains(QStringLiteral("Scene graph: rhi as QT_QUICK_BACKEND asks")));
    }

    void virtualDisplayGetsTheSoftwareSceneGraph()
    {
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
            QSKIP("no virtual display");
        LogCapture log;
        qunsetenv("QMLSCENE_DEVICE");
        SceneGraphChoice::choose();
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        QCOMPARE(log.count(QStringLiteral("Scene graph:")), 1);
        QVERIFY2(log.contains(QStringLiteral("Scene graph: software, OpenGL is drawn by the processor: ")) ||
                     log.contains(QStringLiteral("Scene graph: software, no OpenGL")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
    }
};

// Built twice: on a virtual X display (GLX), and with TOSKAL_ON_WAYLAND on a
// headless Wayland desktop (EGL).
int main(int argc, char** argv)
{
#ifdef TOSKAL_ON_WAYLAND
    WestonSession display;
#else
    XvfbSession display(XvfbSession::NoTray);
#endif
    if (display.isRunning())
        display.useInThisProcess();
    else
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(display.errorString()));
    qunsetenv("QT_QUICK_BACKEND");
    QGuiApplication app(argc, argv);
    TestSceneGraphChoice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scenegraphchoice.moc"
