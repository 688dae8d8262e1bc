// The figures of one driver's stream: its settings, the steps with their
// results, what the callbacks showed, and how they are worked out from the
// callbacks' record (driver/streamrecord.h).
#ifndef ASIOPROBE_DRIVER_STREAMFIGURES_H
#define ASIOPROBE_DRIVER_STREAMFIGURES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "driver/asio.h"
#include "driver/streamrecord.h"

// The steps of a stream, in the order they are made.
enum StreamStepKind
{
    kStepGetClockSources,
    kStepCreateBuffers,
    kStepGetLatencies,
    kStepStart,
    kStepStop,
    kStepDisposeBuffers,
    kStreamStepCount
};

// The driver call of each step, as the reports name it.
const char* StreamStepName(StreamStepKind step);

// The name of an asioMessage selector, null for one that has none.
const char* MessageSelectorName(int32_t selector);

struct StreamStep
{
    bool called = false;
    ASIOError result = ASE_OK;
};

// The room getClockSources is given; a longer list is read this far.
const int32_t kClockSourceRoom = 32;

struct ClockSourceFigure
{
    int32_t index = 0;
    int32_t associatedChannel = 0;
    int32_t associatedGroup = 0;
    bool current = false;
    wxString name;
    std::string rejectedName;   // the name's bytes when the converter rejected them
};

// The bounds of the interval histogram's bins, in periods of the nominal
// rate and size: bin i holds the intervals below kIntervalBinBounds[i] and
// not below the bound before it; the last bin holds the rest.
const size_t kIntervalBins = 10;
extern const double kIntervalBinBounds[kIntervalBins - 1];

struct StreamFigures
{
    // The settings the stream was asked for.
    double sampleRate = 0.0;
    int32_t bufferSize = 0;
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t seconds = 0;

    StreamStep steps[kStreamStepCount];

    // getClockSources: the count the driver returned, the sources read (at
    // most the room it was given).
    int32_t clockSourceCount = 0;
    std::vector<ClockSourceFigure> clockSources;

    // getLatencies once the buffers exist.
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;

    // From start's call to stop's.
    double elapsedSeconds = 0.0;
    uint32_t callbacks = 0;          // between start and stop's return
    uint32_t keptCallbacks = 0;      // of those, the rows kept for the figures
    uint32_t plainCallbacks = 0;     // bufferSwitch, among the kept rows
    uint32_t timeInfoCallbacks = 0;  // bufferSwitchTimeInfo, among the kept rows
    uint32_t afterStop = 0;          // after stop returned, before disposeBuffers returned
    uint32_t afterDispose = 0;       // after disposeBuffers returned
    uint32_t badIndex = 0;           // a half other than 0 or 1
    double expectedCallbacks = 0.0;

    // The intervals between kept callbacks, in milliseconds.
    double periodMs = 0.0;
    double minIntervalMs = 0.0;
    double maxIntervalMs = 0.0;
    uint32_t late = 0;               // intervals above 1.5 nominal periods
    uint32_t intervalHistogram[kIntervalBins] = {};

    // The sample clock against the steady clock over the kept callbacks
    // that had a position; measured only from two such callbacks on.
    bool rateMeasured = false;
    double measuredRate = 0.0;
    double ppm = 0.0;
    uint32_t positionsMissing = 0;       // callbacks without a position
    uint32_t positionsNotAdvancing = 0;  // positions not one buffer after the one before

    // asioMessage calls by selector (slot 0: any other selector), and
    // sampleRateDidChange.
    uint32_t messages[kCountedSelectors] = {};
    uint32_t rateChanges = 0;
    double lastRateChange = 0.0;

    // Per input channel: whether its type was measured, and its peak as a
    // fraction of full scale.
    std::vector<bool> peakMeasured;
    std::vector<double> peaks;

    // The first step that failed, kStreamStepCount when none did.
    StreamStepKind FailedStep() const;
    // A step failed, or no callback came.
    bool Failed() const;
};

// Works out the callback figures from the kept rows, at the nominal rate
// and size: the intervals, their histogram, the late ones, the measured
// rate and the positions.
void ComputeCallbackFigures(const CallbackRow* rows, size_t count, StreamFigures& figures);

#endif
