// The snapshot of everything one driver reports.
#ifndef ASIOPROBE_DRIVER_DRIVERINFO_H
#define ASIOPROBE_DRIVER_DRIVERINFO_H

#include <wx/dynarray.h>

#include "catalogue/driverentry.h"
#include "driver/channelinfo.h"
#include "driver/driverfailure.h"

struct CapabilityName
{
    int32_t flag;
    const wchar_t* name;
};

// The optional features that future() can confirm, one bit each, in
// selector order: row i is selector kAsioCanInputMonitor + i, then the two
// formats of kAsioCanDoIoFormat.
extern const CapabilityName kCapabilityNames[10];

// The rates that the probe offers to canSampleRate, in this order.
extern const int32_t kProbeSampleRates[10];

struct DriverInfo
{
    DriverInfo();

    void Reset();
    // Loads the entry's driver and asks it everything; false at the first
    // answer that fails, the reason logged and the step kept in `failure`.
    // The driver stays loaded either way once it was loaded.
    bool Collect(DriverEntry& entry, void* sysHandle);

    static int32_t ProbeCapabilities(DriverEntry& entry);
    static bool SupportsSelector(DriverEntry& entry, int32_t selector);

    int32_t version;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t minSize;
    int32_t preferredSize;
    int32_t maxSize;
    int32_t granularity;
    int32_t inputLatency;
    int32_t outputLatency;
    ASIOSampleRate sampleRate;
    bool outputReady;
    int32_t capabilities;
    ChannelInfoArray inputChannels;
    ChannelInfoArray outputChannels;
    wxArrayInt supportedRates;
    // After a failed Collect, the step that failed, as its log line says.
    DriverFailure failure;
};

// Appends every rate of kProbeSampleRates that the driver accepts with ASE_OK.
void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates);

#endif
