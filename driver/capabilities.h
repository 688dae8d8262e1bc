// The optional features that a driver's future() can confirm: one table of
// them, which the probe walks and the reports take their names from.
#ifndef ASIOPROBE_DRIVER_CAPABILITIES_H
#define ASIOPROBE_DRIVER_CAPABILITIES_H

#include <cstdint>

#include "catalogue/driverentry.h"

// Asks the driver about every capability of the table, in its order, and
// returns the word of the flags of those it confirmed.
int32_t ProbeCapabilities(DriverEntry& entry);
// True when future() confirms `selector`, asked without a record.
bool SupportsSelector(DriverEntry& entry, int32_t selector);
// The capability of flag `flag` by the name that the reports print, or
// "unknown" for a flag that the table does not hold.
const wchar_t* CapabilityName(int32_t flag);

#endif
