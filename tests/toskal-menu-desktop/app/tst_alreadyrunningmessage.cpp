/*
 * Checks the two error boxes that refuse a start, one for an instance already running and one for
 * an unusable guard, in English, German and French. Each data row swaps the application's
 * translator, arms a repeating timer and then calls the function that shows the box. That call
 * blocks, so the timer's callback does the inspection from within it: it copies what it sees into
 * local variables and clicks the button. Once the call has returned, the copies are compared with
 * the row.
 */
#include "alreadyrunningmessage.h"
#include "translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

// The one dialog of the application, as the user meets it on a second start.
class TestAlreadyRunningMessage : public QObject
{
    Q_OBJECT

private slots:
    void showsOneErrorBoxUntilDismissed_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("guardUnusable");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("expectedText");
        // Has to match the literal passed to showCannotStartMessage() below. It is expected
        // unchanged in all three languages; only the sentence around it is translated.
        const QString reason =
            QStringLiteral("the folder /tmp/toskal-1000 belongs to another user (user id 1001)");
        QTest::newRow("already running")
            << "en_US" << false << "Error" << QStringLiteral("Toskal application is already running.");
        // Not "already running" when that cannot be told: the reason instead.
        QTest::newRow("guard unusable")
            << "en_US" << true << "Error"
            << QStringLiteral("Toskal cannot start: ") + reason + QLatin1Char('.');
        // Both boxes speak the person's language, the title included.
        QTest::newRow("already running, German")
            << "de_DE" << false << "Fehler" << QStringLiteral("Toskal läuft bereits.");
        QTest::newRow("guard unusable, German")
            << "de_DE" << true << "Fehler"
            << QStringLiteral("Toskal kann nicht starten: ") + reason + QLatin1Char('.');
        QTest::newRow("already running, French")
            << "fr_FR" << false << "Erreur"
            << QStringLiteral("L’application Toskal est déjà en cours d’exécution.");
        QTest::newRow("guard unusable, French")
            << "fr_FR" << true << "Erreur"
            << QStringLiteral("Toskal ne peut pas démarrer : ") + reason + QLatin1Char('.');
    }

    void showsOneErrorBoxUntilDismissed()
    {
        QFETCH(QString, locale);
        QFETCH(bool, guardUnusable);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, expectedText);
        // Each row in its own language.
        for (QTranslator* installed : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            // Only translators that are children of the application are found. One left over from
            // the German rows could still answer for texts that the French one lacks.
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
        Translations::install(QCoreApplication::instance(), QLocale(locale));
        QString title;
        QString text;
        // The starting values from here on are ones the checks reject, so a box that was never
        // seen fails the test.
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
            // Stopped before the click, so that no later tick inspects a box again.
            look.stop();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            hasParent = box->parentWidget() != nullptr;
            modality = box->windowModality();
            // Button number and label in one string: Ok is 1024, so the English box gives "1024
            // OK".
            for (QAbstractButton* button : box->buttons())
                buttons << QString::number(box->standardButton(button)) + QLatin1Char(' ') + button->text();
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        });
        look.start(20);
        // Fallback for a box the other timer could not dismiss, which would otherwise block the
        // run. It captures no locals, as it may fire after this row has ended.
        QTimer::singleShot(60000, qApp, [] {
            if (QWidget* stuck = QApplication::activeModalWidget())
                stuck->close();
        });

        if (guardUnusable)
            showCannotStartMessage(
                QStringLiteral("the folder /tmp/toskal-1000 belongs to another user (user id 1001)"));
        else
            showAlreadyRunningMessage();

        QCOMPARE(title, expectedTitle);
        QCOMPARE(text, expectedText);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons.size(), 1);
        // The blank ends the number, so 1024 cannot match a longer one.
        QVERIFY2(buttons.first().startsWith(QString::number(QMessageBox::Ok) + QLatin1Char(' ')),
                 qPrintable(buttons.first()));
        // The exact label is checked in English only; the other rows settle for the button's
        // identity.
        if (locale == QLatin1String("en_US"))
            QCOMPARE(buttons, QStringList{QString::number(QMessageBox::Ok) + QStringLiteral(" OK")});
        QVERIFY(!hasParent);
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestAlreadyRunningMessage)
#include "tst_alreadyrunningmessage.moc"
