/*
 * Runs combinations of theme variable, desktop name and file plug-in through
 * FileDialogChoice::options() and checks whether DontUseNativeDialog comes back. The plug-in is an
 * empty file in a temporary directory, which is the sole library path during the call, so plug-ins
 * installed on the machine do not decide the result.
 */
#include "filedialogchoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The desktop's file dialog where it can reach files, the toolkit's own where
// the Plasma theme would show one that cannot.
class TestFileDialogChoice : public QObject
{
    Q_OBJECT
private slots:
    void toolkitDialogWhereThePlasmaThemeCannotReachFiles_data()
    {
        QTest::addColumn<QByteArray>("theme");
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<bool>("fileWorker");
        QTest::addColumn<bool>("toolkitDialog");

        QTest::newRow("Plasma without the plug-ins") << QByteArray() << QByteArray("KDE") << false << true;
        QTest::newRow("Plasma with the plug-ins") << QByteArray() << QByteArray("KDE") << true << false;
        QTest::newRow("Plasma among other desktops")
            << QByteArray() << QByteArray("foo:KDE") << false << true;
        QTest::newRow("theme asked for by name") << QByteArray("kde") << QByteArray("XFCE") << false << true;
        // A theme asked for by name goes before the desktop: gtk3 keeps the native dialog on KDE
        // even without the plug-in.
        QTest::newRow("another theme asked for on Plasma")
            << QByteArray("gtk3") << QByteArray("KDE") << false << false;
        QTest::newRow("GNOME") << QByteArray() << QByteArray("GNOME") << false << false;
        QTest::newRow("no desktop") << QByteArray() << QByteArray() << false << false;
    }

    void toolkitDialogWhereThePlasmaThemeCannotReachFiles()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QByteArray, desktop);
        QFETCH(bool, fileWorker);
        QFETCH(bool, toolkitDialog);

        qputenv("QT_QPA_PLATFORMTHEME", theme);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        // A Plasma session sets this variable, which could make the other rows depend on where the
        // test runs.
        qunsetenv("KDE_FULL_SESSION");
        QTemporaryDir plugins;
        if (fileWorker) {
            QVERIFY(QDir(plugins.path()).mkpath(QStringLiteral("kf5/kio")));
            QFile worker(plugins.filePath(QStringLiteral("kf5/kio/file.so")));
            QVERIFY(worker.open(QIODevice::WriteOnly));
        }
        const QStringList before = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({plugins.path()});
        const QFileDialog::Options options = FileDialogChoice::options();
        // Restored before the comparison, which returns from the function when it fails.
        QCoreApplication::setLibraryPaths(before);
        QCOMPARE(options.testFlag(QFileDialog::DontUseNativeDialog), toolkitDialog);
    }
};

QTEST_GUILESS_MAIN(TestFileDialogChoice)
#include "tst_filedialogchoice.moc"
