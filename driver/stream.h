// A driver streamed for a few seconds, on the thread that created it:
// getClockSources, createBuffers for every channel at the preferred size
// and the current rate, getLatencies again, silence in every output half,
// start, a wait, stop and disposeBuffers. It never changes a setting.
#ifndef ASIOPROBE_DRIVER_STREAM_H
#define ASIOPROBE_DRIVER_STREAM_H

#include <cstdint>
#include <vector>

#include "catalogue/driverentry.h"
#include "driver/streamfigures.h"

// What the stream is asked for, from the facts the driver gave.
struct StreamSettings
{
    double sampleRate = 0.0;
    int32_t bufferSize = 0;
    std::vector<ASIOSampleType> inputTypes;
    std::vector<ASIOSampleType> outputTypes;
    bool outputReady = false;   // the driver answered outputReady with success
    int32_t seconds = 2;
};

// Streams the loaded driver and fills `figures`; false when the stream
// failed (figures.Failed()). A failing step ends the sequence, except that
// disposeBuffers always follows a createBuffers that succeeded, and stop a
// start that succeeded.
bool RunStream(DriverEntry& entry, const StreamSettings& settings, StreamFigures& figures);

#endif
