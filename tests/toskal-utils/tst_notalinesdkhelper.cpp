#include "notalinesdkhelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

// The command programs are looked up under the current directory by their
// names as given, backslashes and all: here a backslash is an ordinary
// character of a file name, not a folder separator.
class TestNotalineSDKHelper : public QObject
{
    Q_OBJECT

private:
    const QString hideCommand = QStringLiteral("SDK\\Notaline\\Notaline_SDK_HideAnnotationWindow.exe");
    const QString showCommand = QStringLiteral("SDK\\Notaline\\Notaline_SDK_ShowAnnotationWindow.exe");
    std::unique_ptr<QTemporaryDir> workDir;
    QString previousDir;

    // A stand-in command that notes its start and then waits for its
    // standard input to close, so it is still running when looked at.
    static void writeCommand(const QString& path, const QByteArray& word)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script inherits the current directory, so "started" lands in the test's folder.
        // Appending keeps one line for each start.
        file.write("#!/bin/sh\necho " + word + " >> started\nread line\n");
        // Closed before use, because Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    static QStringList started()
    {
        QFile file(QStringLiteral("started"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Processes this one has started and not yet collected.
    static int childCount()
    {
        // The main thread's id equals the process id, so this lists the children started from it.
        // An ended child counts until it is waited for. An unreadable list gives -1, which matches
        // no expected count.
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(::getpid()));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    }

private slots:
    void init()
    {
        workDir = std::make_unique<QTemporaryDir>();
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir->path()));
    }

    void cleanup()
    {
        // The current directory is left before the temporary folder is deleted.
        QDir::setCurrent(previousDir);
        workDir.reset();
    }

    void startsOnlyAnExistingRegularFile_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<bool>("starts");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("folder of that name") << "folder" << false;
        QTest::newRow("nested folders") << "nested" << false;
    }

    void startsOnlyAnExistingRegularFile()
    {
        QFETCH(QString, present);
        QFETCH(bool, starts);
        if (present == QLatin1String("file"))
            writeCommand(hideCommand, "hide");
        else if (present == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(hideCommand));
        else if (present == QLatin1String("nested")) {
            // Real folders with a file at the end must not match: the backslashes may not be
            // turned into separators.
            QVERIFY(QDir().mkpath(QStringLiteral("SDK/Notaline")));
            writeCommand(QStringLiteral("SDK/Notaline/Notaline_SDK_HideAnnotationWindow.exe"), "hide");
        }

        auto helper = std::make_unique<NotalineSDKHelper>();
        QCOMPARE(helper->fileExists(hideCommand), starts);
        helper->hideNotalineAnnotationToolbar();
        // The child exists as soon as the start call returns, but its line in "started" comes
        // later, hence the polling below.
        QCOMPARE(childCount(), starts ? 1 : 0);
        if (starts)
            QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{QStringLiteral("hide")}, 30000);

        // Destroying the helper ends what it started.
        helper.reset();
        QCOMPARE(childCount(), 0);
    }

    void showWaitsNotForAStillRunningHide()
    {
        writeCommand(hideCommand, "hide");
        writeCommand(showCommand, "show");
        NotalineSDKHelper helper;
        helper.hideNotalineAnnotationToolbar();
        // Must come before the call that warns; the test also fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, "QProcess::start: Process is already running");
        helper.showNotalineAnnotationToolbar();
        QCOMPARE(childCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{QStringLiteral("hide")}, 30000);
    }

    void eachCallStartsTheCommandOnce()
    {
        writeCommand(showCommand, "show");
        // Each pass destroys its helper and so ends its script: the child count is 1 again in the
        // second pass, while "started" has grown to 2 lines.
        for (int call = 1; call <= 2; ++call) {
            NotalineSDKHelper helper;
            helper.showNotalineAnnotationToolbar();
            QCOMPARE(childCount(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(started().size(), call, 30000);
        }
        // The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(started(), (QStringList{QStringLiteral("show"), QStringLiteral("show")}));
    }
};

QTEST_MAIN(TestNotalineSDKHelper)
#include "tst_notalinesdkhelper.moc"
