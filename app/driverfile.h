// With --verbose, the driver's file as the JSON report's "file" has it, in
// one log line per listed driver (dump level 1 and above).
#ifndef ASIOPROBE_APP_DRIVERFILE_H
#define ASIOPROBE_APP_DRIVERFILE_H

#include "catalogue/driverentry.h"

void LogDriverFile(const DriverEntry& entry);

#endif
