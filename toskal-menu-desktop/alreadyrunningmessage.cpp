#include "alreadyrunningmessage.h"

#include <QMessageBox>

void showAlreadyRunningMessage()
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Toskal application is already running."), QMessageBox::Ok,
                          QMessageBox::NoButton);
}
