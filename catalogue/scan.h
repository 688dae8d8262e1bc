#ifndef ASIOPROBE_CATALOGUE_SCAN_H
#define ASIOPROBE_CATALOGUE_SCAN_H

#include "catalogue/driverlist.h"

// Appends one entry per usable driver under HKLM "software\asio", in the
// registry's order. False when that key is missing or cannot be opened.
bool ScanDrivers(DriverList& drivers);

#endif
