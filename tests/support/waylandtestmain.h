#ifndef WAYLANDTESTMAIN_H
#define WAYLANDTESTMAIN_H

#include "westonsession.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

// main() of a suite whose toolkit runs on a private Wayland desktop: the
// compositor comes up before the application object, which then takes the
// Wayland platform. Windows hidden during the suite do not end it.
#define TOSKAL_WAYLAND_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        WestonSession compositor;                                                                            \
        if (!compositor.isRunning()) {                                                                       \
            std::fprintf(stderr, "no Wayland desktop: %s\n", qPrintable(compositor.errorString()));          \
            return 1;                                                                                        \
        }                                                                                                    \
        compositor.useInThisProcess();                                                                       \
        QApplication app(argc, argv);                                                                        \
        QApplication::setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#endif // WAYLANDTESTMAIN_H
