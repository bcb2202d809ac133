#ifndef LOGWINDOW_H
#define LOGWINDOW_H

#endif
