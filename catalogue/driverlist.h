// The installed drivers in registry order. The list never deletes its
// entries: they live until the process ends, so no driver is called after
// COM has been shut down.
#ifndef ASIOPROBE_CATALOGUE_DRIVERLIST_H
#define ASIOPROBE_CATALOGUE_DRIVERLIST_H

#include <wx/list.h>

#include "catalogue/driverentry.h"

WX_DECLARE_LIST(DriverEntry, DriverList);

#endif
