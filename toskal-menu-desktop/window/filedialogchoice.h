#ifndef FILEDIALOGCHOICE_H
#define FILEDIALOGCHOICE_H

#include <QFileDialog>

// Which file dialog the application asks for. The desktop's own dialog where
// it can work; the toolkit's own where the desktop's platform theme would
// show a dialog that cannot list or open files: the Plasma desktop's theme
// reaches files through the desktop frameworks' protocol plug-ins (kf5/kio),
// which it finds only among the application's plug-in folders.
namespace FileDialogChoice
{

QFileDialog::Options options();

} // namespace FileDialogChoice

#endif // FILEDIALOGCHOICE_H
