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

class DriverInfo
{
public:
    DriverInfo();
    virtual ~DriverInfo() {}

    void Reset();
    // Loads the entry's driver and asks it everything; false at the first
    // answer that fails, the reason logged. The driver stays loaded either
    // way once it was loaded.
    bool Collect(DriverEntry& entry, void* sysHandle);

    int32_t GetVersion() const { return version; }
    void GetChannels(int32_t& inputs, int32_t& outputs) const;
    void GetBufferSizes(int32_t& minSize, int32_t& maxSize,
                        int32_t& preferredSize, int32_t& granularity) const;
    void GetLatencies(int32_t& input, int32_t& output) const;
    ASIOSampleRate GetSampleRate() const { return sampleRate; }
    bool IsOutputReady() const { return outputReady; }
    int32_t GetCapabilities() const { return capabilities; }
    const ChannelInfo& GetChannel(size_t position, bool input) const;
    // The channels questioned: at most kMaxQuestionedChannels of a
    // direction, however many the driver claims.
    size_t GetChannelCount(bool input) const;
    const wxArrayInt& GetSupportedRates() const { return supportedRates; }
    // After a failed Collect: the step that failed, as its log line says.
    const DriverFailure& GetFailure() const { return failure; }

    static int32_t ProbeCapabilities(DriverEntry& entry);
    static bool SupportsSelector(DriverEntry& entry, int32_t selector);

private:
    // Sends a snapshot to another process and makes it again there.
    friend class DriverFacts;

    bool CollectChannels(DriverEntry& entry, bool input);
    bool Failed(DriverFailure::Step step, ASIOError result);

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
    DriverFailure failure;
};

// A driver that claims more channels of a direction is questioned about
// the first this many: the count is its word, and each channel kept costs
// memory.
const int32_t kMaxQuestionedChannels = 65536;

// Appends every rate of kProbeSampleRates that the driver accepts with ASE_OK.
void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates);

#endif
