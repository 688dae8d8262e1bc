// The snapshot holds everything that one driver reports, as plain fields
// that the report's writers and the child's protocol read.
#ifndef ASIOPROBE_DRIVER_DRIVERINFO_H
#define ASIOPROBE_DRIVER_DRIVERINFO_H

#include <wx/dynarray.h>

#include "catalogue/driverentry.h"
#include "driver/channelinfo.h"
#include "driver/driverfailure.h"

// The probe offers these rates to canSampleRate, in this order.
extern const int32_t kProbeSampleRates[10];

struct DriverInfo
{
    DriverInfo();

    void Reset();
    // Loads the entry's driver and asks it everything. It returns false at
    // the first answer that fails, after logging the reason and keeping the
    // step in `failure`. The driver stays loaded either way once it was
    // loaded.
    bool Collect(DriverEntry& entry, void* sysHandle);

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
    // This holds the flags of driver/capabilities.h that the driver
    // confirmed.
    int32_t capabilities;
    ChannelInfoArray inputChannels;
    ChannelInfoArray outputChannels;
    wxArrayInt supportedRates;
    // After a failed Collect this holds the step that failed, as its log
    // line says.
    DriverFailure failure;
};

// A driver that claims more channels of a direction is questioned about
// the first this many: the count is its word, and each channel kept costs
// memory.
const int32_t kMaxQuestionedChannels = 65536;

// Appends every rate of kProbeSampleRates that the driver accepts with ASE_OK.
void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates);

#endif
