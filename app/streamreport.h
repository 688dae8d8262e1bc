// The text report's lines about a driver's stream, after its details.
#ifndef ASIOPROBE_APP_STREAMREPORT_H
#define ASIOPROBE_APP_STREAMREPORT_H

#include <wx/string.h>

#include "driver/driverinfo.h"
#include "driver/streamfigures.h"

// Every line, each ending in '\n'. The channel names come from `info`.
wxString StreamReportText(const DriverInfo& info, const StreamFigures& figures);

#endif
