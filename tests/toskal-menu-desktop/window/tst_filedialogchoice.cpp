/*
 * Checks whether FileDialogChoice::options() asks for the toolkit's own file dialog, given a
 * platform theme, a desktop name and the protocol plug-ins it can find. The first test builds
 * these inputs itself: two environment variables and a temporary plug-in folder that stands in for
 * the application's library paths. The second uses the plug-ins really installed and is skipped
 * where there are none. Both change process-wide state, so the library paths are put back after
 * the call, while the environment variables stay as last set.
 */
#include "filedialogchoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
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
        // The protocol plug-ins put in the application's plug-in folder.
        QTest::addColumn<QStringList>("workers");
        QTest::addColumn<bool>("toolkitDialog");

        // What Debian 12's package kio (5.103) installs in kf5/kio, as
        // "dpkg -c" lists it.
        const QStringList debian12{"kio_file.so", "kio_ftp.so",    "kio_ghelp.so", "kio_help.so",
                                   "kio_http.so", "kio_remote.so", "kio_trash.so"};
        // Frameworks before the protocol plug-ins were renamed.
        const QStringList older{"file.so", "ftp.so", "http.so", "trash.so"};
        const QStringList none;
        QTest::newRow("Plasma without the plug-ins") << QByteArray() << QByteArray("KDE") << none << true;
        QTest::newRow("Plasma with Debian 12's plug-ins")
            << QByteArray() << QByteArray("KDE") << debian12 << false;
        QTest::newRow("Plasma with older plug-ins") << QByteArray() << QByteArray("KDE") << older << false;
        // Having some plug-ins in kf5/kio is not enough: with ftp and http alone the toolkit's
        // dialog is still expected.
        QTest::newRow("Plasma with other protocols only")
            << QByteArray() << QByteArray("KDE") << QStringList{"kio_ftp.so", "kio_http.so"} << true;
        // XDG_CURRENT_DESKTOP is a colon-separated list, so KDE has to be recognised behind
        // another name too.
        QTest::newRow("Plasma among other desktops") << QByteArray() << QByteArray("foo:KDE") << none << true;
        QTest::newRow("theme asked for by name") << QByteArray("kde") << QByteArray("XFCE") << none << true;
        // A theme named explicitly wins over the desktop, so the missing plug-ins do not matter
        // here.
        QTest::newRow("another theme asked for on Plasma")
            << QByteArray("gtk3") << QByteArray("KDE") << none << false;
        QTest::newRow("GNOME") << QByteArray() << QByteArray("GNOME") << none << false;
        QTest::newRow("no desktop") << QByteArray() << QByteArray() << none << false;
    }

    void toolkitDialogWhereThePlasmaThemeCannotReachFiles()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, workers);
        QFETCH(bool, toolkitDialog);

        qputenv("QT_QPA_PLATFORMTHEME", theme);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        // A run from inside a Plasma session can inherit this variable; without it the row's two
        // values alone describe the desktop.
        qunsetenv("KDE_FULL_SESSION");
        QTemporaryDir plugins;
        QVERIFY(QDir(plugins.path()).mkpath(QStringLiteral("kf5/kio")));
        for (const QString& name : workers) {
            // Opening for writing creates an empty file, so a plug-in has to be recognised by its
            // file name; it could not be loaded.
            QFile worker(plugins.filePath(QStringLiteral("kf5/kio/") + name));
            QVERIFY(worker.open(QIODevice::WriteOnly));
        }
        const QStringList before = QCoreApplication::libraryPaths();
        // Replaces the whole list instead of adding to it, so plug-ins installed on the machine
        // cannot change a row's result.
        QCoreApplication::setLibraryPaths({plugins.path()});
        const QFileDialog::Options options = FileDialogChoice::options();
        // Restored before the comparison, because a failing QCOMPARE returns from the function at
        // once.
        QCoreApplication::setLibraryPaths(before);
        QCOMPARE(options.testFlag(QFileDialog::DontUseNativeDialog), toolkitDialog);
    }

    // Where the desktop frameworks are installed (a Plasma machine), their
    // own plug-ins in the toolkit's plug-in folder are found.
    void installedFrameworksAreFound()
    {
        const QString installed = QLibraryInfo::location(QLibraryInfo::PluginsPath);
        // A folder that does not exist counts as empty too, so this also skips where kf5/kio is
        // missing.
        if (QDir(installed + QStringLiteral("/kf5/kio")).isEmpty())
            QSKIP("the desktop frameworks' protocol plug-ins (package kio) are not installed");
        // Naming the theme makes the case independent of the desktop variable, which the previous
        // test may have left empty.
        qputenv("QT_QPA_PLATFORMTHEME", "kde");
        const QStringList before = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({installed});
        const QFileDialog::Options options = FileDialogChoice::options();
        QCoreApplication::setLibraryPaths(before);
        QVERIFY(!options.testFlag(QFileDialog::DontUseNativeDialog));
    }
};

// Only the option flags are examined and no dialog is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFileDialogChoice)
#include "tst_filedialogchoice.moc"
