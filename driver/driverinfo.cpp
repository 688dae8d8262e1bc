#include "driver/driverinfo.h"

#include <algorithm>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>

#include "driver/capabilities.h"

const int32_t kProbeSampleRates[10] = {
    8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000
};

namespace
{

// Keeps a failed answer's step and result in `failure`; true when the
// answer failed.
bool Failed(DriverFailure& failure, DriverFailure::Step step, ASIOError result)
{
    if ( !AsioFailed(result) )
        return false;
    failure.step = step;
    failure.code = result;
    return true;
}

bool CollectChannels(DriverEntry& entry, bool input, int32_t claimed, ChannelInfoArray& channels,
                     DriverFailure& failure)
{
    const int32_t count = std::min(claimed, kMaxQuestionedChannels);
    // Room reserved up front is only a hint: a driver may claim many
    // channels and fail on the first.
    if ( count > 0 )
        channels.Alloc(channels.GetCount() + count);

    // One record serves every call; the driver fills in all but the two
    // fields set here.
    ASIOChannelInfo record;
    std::memset(&record, 0, sizeof(record));
    for ( int32_t i = 0; i < count; ++i )
    {
        record.channel = i;
        record.isInput = input ? ASIOTrue : ASIOFalse;
        if ( Failed(failure, DriverFailure::kChannelInfo, entry.getChannelInfo(&record)) )
        {
            failure.channel = i;
            failure.input = input;
            if ( input )
                wxLogError(wxGetTranslation("Fail to get input channel info. Channel number %d."), i);
            else
                wxLogError(wxGetTranslation("Fail to get output channel info. Channel number %d."), i);
            return false;
        }
        channels.Add(ChannelInfo(record));
    }
    // The warning comes once the ceiling is reached, so that a driver whose
    // channel fails before it has its error line instead.
    if ( claimed > count )
    {
        if ( input )
            wxLogWarning(wxGetTranslation("Driver \"%s\" claims %d input channels; only the first %d"
                                          " are questioned."), entry.GetName(), claimed, count);
        else
            wxLogWarning(wxGetTranslation("Driver \"%s\" claims %d output channels; only the first"
                                          " %d are questioned."), entry.GetName(), claimed, count);
    }
    return true;
}

} // anonymous namespace

DriverInfo::DriverInfo()
{
    Reset();
}

void DriverInfo::Reset()
{
    version = -1;
    numInputs = 0;
    numOutputs = 0;
    minSize = 0;
    preferredSize = 0;
    maxSize = 0;
    granularity = 0;
    inputLatency = 0;
    outputLatency = 0;
    sampleRate = 0.0;
    outputReady = false;
    capabilities = 0;
    inputChannels.Clear();
    outputChannels.Clear();
    supportedRates.Clear();
    failure = DriverFailure();
}

bool DriverInfo::Collect(DriverEntry& entry, void* sysHandle)
{
    if ( AsioFailed(entry.LoadDriver(sysHandle, failure)) )
        return false;

    version = entry.getDriverVersion();

    if ( Failed(failure, DriverFailure::kChannels, entry.getChannels(&numInputs, &numOutputs)) )
    {
        wxLogError(wxGetTranslation("Unable to get channels count."));
        return false;
    }
    if ( Failed(failure, DriverFailure::kBufferSizes,
                entry.getBufferSize(&minSize, &maxSize, &preferredSize, &granularity)) )
    {
        wxLogError(wxGetTranslation("Unable to get buffer sizes."));
        return false;
    }
    if ( Failed(failure, DriverFailure::kSampleRate, entry.getSampleRate(&sampleRate)) )
    {
        wxLogError(wxGetTranslation("Unable to get current sample rate."));
        return false;
    }
    outputReady = !AsioFailed(entry.outputReady());
    if ( Failed(failure, DriverFailure::kLatencies, entry.getLatencies(&inputLatency, &outputLatency)) )
    {
        wxLogError(wxGetTranslation("Unable to get latencies"));
        return false;
    }
    capabilities = ProbeCapabilities(entry);

    if ( !CollectChannels(entry, true, numInputs, inputChannels, failure)
         || !CollectChannels(entry, false, numOutputs, outputChannels, failure) )
        return false;

    ProbeSampleRates(entry, supportedRates);
    return true;
}

void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates)
{
    for ( size_t i = 0; i < WXSIZEOF(kProbeSampleRates); ++i )
    {
        if ( entry.canSampleRate(static_cast<ASIOSampleRate>(kProbeSampleRates[i])) == ASE_OK )
            rates.Add(kProbeSampleRates[i]);
    }
}
