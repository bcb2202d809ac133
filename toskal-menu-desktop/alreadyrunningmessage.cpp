/*
 * Shows a parentless error box whose title and text are translated in the "AlreadyRunningMessage"
 * context.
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
