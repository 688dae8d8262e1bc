#ifndef ASIOPROBE_CATALOGUE_SCAN_H
#define ASIOPROBE_CATALOGUE_SCAN_H

#include "catalogue/driverlist.h"

// Appends one entry per usable driver under HKLM "software\asio", in the
// registry's order. False when that key is missing or cannot be opened.
// With --verbose, also says how many drivers the other registry view of a
// 64-bit Windows holds, which this build cannot see.
bool ScanDrivers(DriverList& drivers);

#endif
