#include "driver/driverinfo.h"

#include <algorithm>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>

const CapabilityName kCapabilityNames[10] = {
    { 0x001, L"CanInputMonitor" },
    { 0x002, L"CanTimeInfo" },
    { 0x004, L"CanTimeCode" },
    { 0x008, L"CanTransport" },
    { 0x010, L"CanInputGain" },
    { 0x020, L"CanInputMeter" },
    { 0x040, L"CanOutputGain" },
    { 0x080, L"CanOutputMeter" },
    { 0x100, L"SupportPCMFormat" },
    { 0x200, L"SupportDSDFormat" },
};

const int32_t kProbeSampleRates[10] = {
    8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000
};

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

    if ( Failed(DriverFailure::kChannels, entry.getChannels(&numInputs, &numOutputs)) )
    {
        wxLogError(wxGetTranslation("Unable to get channels count."));
        return false;
    }
    if ( Failed(DriverFailure::kBufferSizes,
                entry.getBufferSize(&minSize, &maxSize, &preferredSize, &granularity)) )
    {
        wxLogError(wxGetTranslation("Unable to get buffer sizes."));
        return false;
    }
    if ( Failed(DriverFailure::kSampleRate, entry.getSampleRate(&sampleRate)) )
    {
        wxLogError(wxGetTranslation("Unable to get current sample rate."));
        return false;
    }
    outputReady = !AsioFailed(entry.outputReady());
    if ( Failed(DriverFailure::kLatencies, entry.getLatencies(&inputLatency, &outputLatency)) )
    {
        wxLogError(wxGetTranslation("Unable to get latencies"));
        return false;
    }
    capabilities = ProbeCapabilities(entry);

    if ( !CollectChannels(entry, true) || !CollectChannels(entry, false) )
        return false;

    ProbeSampleRates(entry, supportedRates);
    return true;
}

bool DriverInfo::Failed(DriverFailure::Step step, ASIOError result)
{
    if ( !AsioFailed(result) )
        return false;
    failure.step = step;
    failure.code = result;
    return true;
}

bool DriverInfo::CollectChannels(DriverEntry& entry, bool input)
{
    const int32_t claimed = input ? numInputs : numOutputs;
    const int32_t count = std::min(claimed, kMaxQuestionedChannels);
    ChannelInfoArray& channels = input ? inputChannels : outputChannels;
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
        if ( Failed(DriverFailure::kChannelInfo, entry.getChannelInfo(&record)) )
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
    // Said once the ceiling is reached: a driver whose channel fails before
    // it has its error line instead.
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

void DriverInfo::GetChannels(int32_t& inputs, int32_t& outputs) const
{
    inputs = numInputs;
    outputs = numOutputs;
}

void DriverInfo::GetBufferSizes(int32_t& minimum, int32_t& maximum,
                                int32_t& preferred, int32_t& step) const
{
    minimum = minSize;
    maximum = maxSize;
    preferred = preferredSize;
    step = granularity;
}

void DriverInfo::GetLatencies(int32_t& input, int32_t& output) const
{
    input = inputLatency;
    output = outputLatency;
}

size_t DriverInfo::GetChannelCount(bool input) const
{
    return input ? inputChannels.GetCount() : outputChannels.GetCount();
}

const ChannelInfo& DriverInfo::GetChannel(size_t position, bool input) const
{
    return input ? inputChannels[position] : outputChannels[position];
}

bool DriverInfo::SupportsSelector(DriverEntry& entry, int32_t selector)
{
    return !AsioFailed(entry.future(selector, nullptr));
}

int32_t DriverInfo::ProbeCapabilities(DriverEntry& entry)
{
    int32_t word = 0;
    for ( int32_t selector = kAsioCanInputMonitor; selector <= kAsioCanOutputMeter; ++selector )
    {
        if ( SupportsSelector(entry, selector) )
            word |= 1 << (selector - kAsioCanInputMonitor);
    }

    // Both format queries share one record, as drivers have always seen it.
    ASIOIoFormat format;
    std::memset(&format, 0, sizeof(format));
    format.FormatType = kASIOPCMFormat;
    if ( !AsioFailed(entry.future(kAsioCanDoIoFormat, &format)) )
        word |= 0x100;
    format.FormatType = kASIODSDFormat;
    if ( !AsioFailed(entry.future(kAsioCanDoIoFormat, &format)) )
        word |= 0x200;
    return word;
}

void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates)
{
    for ( size_t i = 0; i < WXSIZEOF(kProbeSampleRates); ++i )
    {
        if ( entry.canSampleRate(static_cast<ASIOSampleRate>(kProbeSampleRates[i])) == ASE_OK )
            rates.Add(kProbeSampleRates[i]);
    }
}
