// The JSON report's "stream" object of a driver: every figure of its
// stream, the steps with their results and the callbacks' intervals.
#ifndef ASIOPROBE_APP_STREAMJSON_H
#define ASIOPROBE_APP_STREAMJSON_H

#include "app/jsonvalue.h"
#include "driver/driverinfo.h"
#include "driver/streamfigures.h"

// The channel names come from `info`.
JsonValue StreamJson(const DriverInfo& info, const StreamFigures& figures);

#endif
