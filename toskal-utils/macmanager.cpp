#include "macmanager.h"

void MacManager::runOnStartup(bool) {}
void MacManager::showDockIcon() {}
void MacManager::moveWindowsAboveDockAndMenuBar() {}
