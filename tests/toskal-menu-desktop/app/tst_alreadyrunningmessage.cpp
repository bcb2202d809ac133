/*
 * Checks the error box that each of two blocking message functions puts up, one data row per
 * function. Since the call returns only once its box is gone, a timer started beforehand copies
 * the box's properties into locals from inside the nested event loop and clicks the first button.
 * The comparisons then run on those copies after the call has returned.
 */
#include "alreadyrunningmessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The one dialog of the application, as the user meets it on a second start.
class TestAlreadyRunningMessage : public QObject
{
    Q_OBJECT

private slots:
    void showsOneErrorBoxUntilDismissed_data()
    {
        QTest::addColumn<bool>("guardUnusable");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("already running") << false << QStringLiteral("Toskal application is already running.");
        // Not "already running" when that cannot be told: the reason instead.
        QTest::newRow("guard unusable") << true
                                        << QStringLiteral("Toskal cannot start: the folder /tmp/toskal-1000 "
                                                          "belongs to another user (user id 1001).");
    }

    void showsOneErrorBoxUntilDismissed()
    {
        QFETCH(bool, guardUnusable);
        QFETCH(QString, expectedText);
        QString title;
        QString text;
        // These starting values differ from the expected ones, so a box that was never seen fails
        // the checks.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool hasParent = true;
        Qt::WindowModality modality = Qt::NonModal;
        // Looked at, then dismissed, from inside the box's own event loop.
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the click, so that a later tick cannot append the buttons a second
            // time.
            look.stop();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            hasParent = box->parentWidget() != nullptr;
            modality = box->windowModality();
            for (QAbstractButton* button : box->buttons())
                buttons << QString::number(box->standardButton(button)) + QLatin1Char(' ') + button->text();
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        });
        look.start(20);
        // Fallback: closes a modal widget still open after 60 seconds, so the blocked call can
        // return and the comparisons can fail.
        QTimer::singleShot(60000, qApp, [] {
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
        });

        // The reason is passed bare; the expected text also has "Toskal cannot start: " in front
        // and a full stop behind.
        if (guardUnusable)
            showCannotStartMessage(
                QStringLiteral("the folder /tmp/toskal-1000 belongs to another user (user id 1001)"));
        else
            showAlreadyRunningMessage();

        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(text, expectedText);
        QCOMPARE(icon, QMessageBox::Critical);
        // Comparing whole lists also proves there is exactly one button, recorded as "1024 OK".
        QCOMPARE(buttons, QStringList{QString::number(QMessageBox::Ok) + QStringLiteral(" OK")});
        QVERIFY(!hasParent);
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestAlreadyRunningMessage)
#include "tst_alreadyrunningmessage.moc"
