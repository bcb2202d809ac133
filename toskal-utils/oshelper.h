#ifndef OSHELPER_H
#define OSHELPER_H

#endif
