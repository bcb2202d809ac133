#ifndef DIAGNOSTICSSAVER_H
#define DIAGNOSTICSSAVER_H

#include "atomicfilewriter.h"
#include "pendingsaves.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>

class EngineState;
class TrayPresence;
class QWidget;

// The diagnostics archive at the user's request, with the status the window
// shows: asked for through the menus (where to save it, then a notification
// of the outcome), the session's socket or the bus.
class DiagnosticsSaver
{
    // The dialog and the notifications are the controller's texts, in its
    // translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    DiagnosticsSaver(const EngineState& engineState, TrayPresence& tray);

    // Asks where, over dialogParent, then saves there; returns at once. A
    // request while the dialog is open brings that dialog to the front.
    void askAndSave(QWidget* dialogParent);
    // Writes the archive to path on a thread of its own; done gets an empty
    // string on success, otherwise what went wrong.
    void saveTo(const QString& path, AtomicFileWriter::Existing existing,
                std::function<void(const QString&)> done);
    // At the quit: closes the dialog, lets the saves under way end within a
    // bound (the event loop going on), tells every caller how theirs ended,
    // refuses new ones, then runs then.
    void endSaves(std::function<void()> then);

private:
    const EngineState& engineState;
    TrayPresence& tray;
    // The open save dialog; it deletes itself once closed.
    QPointer<QFileDialog> dialog;
    PendingSaves saves;
};

#endif // DIAGNOSTICSSAVER_H
