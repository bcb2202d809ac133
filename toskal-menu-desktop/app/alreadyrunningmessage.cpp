/*
 * Shows modal error boxes for a start that cannot go on; they have no parent window, so they work
 * before the main window exists.
 */
#include "alreadyrunningmessage.h"

#include <QCoreApplication>
#include <QMessageBox>

void showAlreadyRunningMessage()
{
    QMessageBox::critical(
        nullptr, QCoreApplication::translate("AlreadyRunningMessage", "Error"),
        QCoreApplication::translate("AlreadyRunningMessage", "Toskal application is already running."),
        QMessageBox::Ok, QMessageBox::NoButton);
}

// The text adds its own full stop, so reason comes without one.
void showCannotStartMessage(const QString& reason)
{
    QMessageBox::critical(
        nullptr, QCoreApplication::translate("AlreadyRunningMessage", "Error"),
        QCoreApplication::translate("AlreadyRunningMessage", "Toskal cannot start: %1.").arg(reason),
        QMessageBox::Ok, QMessageBox::NoButton);
}
