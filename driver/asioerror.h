// The names of the ASIO result codes, for reports that give a code its name.
#ifndef ASIOPROBE_DRIVER_ASIOERROR_H
#define ASIOPROBE_DRIVER_ASIOERROR_H

#include "driver/asio.h"

// "ASE_NotPresent" for -1000; null for a code that has no name, which a
// driver may return all the same.
const char* FindAsioErrorName(ASIOError code);

#endif
