/*
 * Saves the diagnostics archive in the background and reports how it went. askAndSave() gets a
 * path from the user and passes it to saveTo(), which logs the outcome before handing it to the
 * caller's callback; for the dialog's route that callback shows the notification.
 */
#include "diagnosticssaver.h"

#include "diagnostics.h"
#include "filedialogchoice.h"
#include "scenestate.h"
#include "traypresence.h"

#include <QDebug>
#include <QFileDialog>

#include <utility>

DiagnosticsSaver::DiagnosticsSaver(const SceneState& scene, TrayPresence& tray)
    : scene(scene)
    , tray(tray)
{
}

void DiagnosticsSaver::askAndSave(QWidget* dialogParent)
{
    // The dialog asks before it replaces a file.
    const QString path = QFileDialog::getSaveFileName(
        dialogParent, tr("Save Diagnostics"), Diagnostics::defaultPath(),
        tr("Compressed archives (*.tar.gz)"), nullptr, FileDialogChoice::options());
    // A cancelled dialog gives an empty path: nothing is written and no notification appears.
    if (path.isEmpty())
        return;
    // The callback uses this object and its tray after askAndSave() has returned, so both must
    // outlive the save.
    saveTo(path, AtomicFileWriter::Existing::Replace, [this, path](const QString& problem) {
        tray.showMessage(problem.isEmpty() ? tr("Diagnostics saved to %1").arg(path)
                                           : tr("Diagnostics not saved: %1").arg(problem));
    });
}

// The shown status is read here, on the calling thread, before the background work begins. done
// must hold a callable, since it is called without a check.
void DiagnosticsSaver::saveTo(const QString& path, AtomicFileWriter::Existing existing,
                              std::function<void(const QString&)> done)
{
    // Collected and written off the user interface thread: the window keeps
    // drawing however long the disk takes.
    Diagnostics::saveInBackground(path, Diagnostics::currentState(scene.shownStatus()), existing,
                                  [path, done = std::move(done)](const QString& problem) {
                                      if (problem.isEmpty())
                                          qDebug().noquote() << "Diagnostics saved to" << path;
                                      else
                                          qDebug().noquote()
                                              << "Diagnostics not saved to" << path << ":" << problem;
                                      done(problem);
                                  });
}
