#ifndef EXITLISTENER_H
#define EXITLISTENER_H

#endif
