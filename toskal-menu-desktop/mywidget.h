#ifndef MYWIDGET_H
#define MYWIDGET_H

#endif
