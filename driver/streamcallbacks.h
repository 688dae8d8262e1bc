// The host's callbacks of a stream, and the one stream they serve. ASIO's
// callbacks carry no pointer of the host's, so the stream they write to is
// one for the whole process, set before createBuffers and cleared after
// disposeBuffers; a callback that comes later is counted and does nothing.
#ifndef ASIOPROBE_DRIVER_STREAMCALLBACKS_H
#define ASIOPROBE_DRIVER_STREAMCALLBACKS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "catalogue/driverentry.h"
#include "driver/asio.h"
#include "driver/streamrecord.h"

// What the callbacks need, all of it made before createBuffers, and kept
// until after disposeBuffers has returned: a driver that does not wait in
// stop for a callback in progress may still call after stop.
struct StreamSession
{
    DriverEntry* entry = nullptr;
    StreamRecord record;
    std::chrono::steady_clock::time_point origin;
    // The inputs first, then the outputs, as createBuffers got them.
    std::vector<ASIOBufferInfo> buffers;
    std::vector<ASIOSampleType> types;
    std::vector<int32_t> widths;    // bytes a sample, 0 when not known
    int32_t inputs = 0;
    int32_t bufferSize = 0;
    bool callOutputReady = false;
    // Set once stop has returned: callbacks from then on are counted apart.
    std::atomic<bool> stopped{false};
};

// The callbacks createBuffers is given.
ASIOCallbacks* StreamCallbacks();

// The session the callbacks serve from now on.
void ServeStream(StreamSession* session);
// No session any more; true once every callback in progress has returned,
// false if one has not within a second (the session must then be left as
// it is, since that callback may still use it).
bool EndServing();
// The callbacks that came while no session was served.
uint32_t UnservedCallbacks();

#endif
