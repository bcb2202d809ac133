#ifndef DOCKHANDLERS_H
#define DOCKHANDLERS_H

#endif
