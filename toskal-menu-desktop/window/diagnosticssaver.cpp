#include "diagnosticssaver.h"

#include "diagnostics.h"
#include "enginestate.h"
#include "filedialogchoice.h"
#include "traypresence.h"

#include <QDebug>
#include <QFileDialog>

#include <utility>

DiagnosticsSaver::DiagnosticsSaver(const EngineState& engineState, TrayPresence& tray)
    : engineState(engineState)
    , tray(tray)
{
}

void DiagnosticsSaver::askAndSave(QWidget* dialogParent)
{
    // One dialog at a time, whoever asks and how often (the menus, the
    // desktop's action on the bus): a dialog per request would pile up
    // without end, each holding its folder listing.
    if (dialog) {
        qDebug() << "The save dialog is open already; brought to the front";
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    dialog = new QFileDialog(dialogParent, tr("Save Diagnostics"), Diagnostics::defaultPath(),
                             tr("Compressed archives (*.tar.gz)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It asks before it replaces a file.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOptions(FileDialogChoice::options());
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [this](const QString& path) {
        if (path.isEmpty())
            return;
        saveTo(path, AtomicFileWriter::Existing::Replace, [this, path](const QString& problem) {
            tray.showMessage(problem.isEmpty() ? tr("Diagnostics saved to %1").arg(path)
                                               : tr("Diagnostics not saved: %1").arg(problem));
        });
    });
    // Not waited for: the window and the bus go on while the person looks.
    dialog->open();
}

void DiagnosticsSaver::saveTo(const QString& path, AtomicFileWriter::Existing existing,
                              std::function<void(const QString&)> done)
{
    // Collected and written off the user interface thread: the window keeps
    // drawing however long the disk takes.
    const Diagnostics::SupervisorState state = Diagnostics::currentState(engineState.status());
    qDebug().noquote() << "Saving diagnostics to" << path;
    saves.start([path, state,
                 existing](SaveTicket* ticket) { return Diagnostics::save(path, state, existing, ticket); },
                [path, done = std::move(done)](const QString& problem) {
                    if (problem.isEmpty())
                        qDebug().noquote() << "Diagnostics saved to" << path;
                    else
                        qDebug().noquote() << "Diagnostics not saved to" << path << ":" << problem;
                    done(problem);
                });
}

void DiagnosticsSaver::endSaves(std::function<void()> then)
{
    if (dialog)
        dialog->close();
    saves.end(std::move(then));
}
