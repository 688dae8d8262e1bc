/*
 * Fills a snapshot of one driver by questioning it in a fixed order. Collect loads the driver,
 * reads the basic figures, probes the optional features, walks the channels and finally tries the
 * sample rates; the walk depends on the channel counts read earlier. A failed answer to a required
 * question ends the run and leaves the values gathered so far in place, while a refused optional
 * one is merely recorded as unsupported.
 */
#include "driver/driverinfo.h"

#include <algorithm>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>

// The flags must agree with the bits that DriverInfo::ProbeCapabilities sets, since nothing ties
// the two together but the numbers.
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

namespace
{

// Room reserved up front is only a hint: a driver may claim two billion
// channels and fail on the first, and that must not cost gigabytes.
const int32_t kMaxReservedChannels = 65536;

// Keeps a failed answer's step and result in `failure`; true when the
// answer failed.
bool Failed(DriverFailure& failure, DriverFailure::Step step, ASIOError result)
{
    // Leaves `failure` untouched on success, so it can wrap each question in turn without erasing
    // anything.
    if ( !AsioFailed(result) )
        return false;
    failure.step = step;
    failure.code = result;
    return true;
}

bool CollectChannels(DriverEntry& entry, bool input, int32_t count, ChannelInfoArray& channels,
                     DriverFailure& failure)
{
    // A claim of 2000000000 channels reserves room for 65536, and the array grows past that if
    // needed. A count of 0 or less reserves nothing, skips the loop and succeeds.
    if ( count > 0 )
        channels.Alloc(channels.GetCount() + std::min(count, kMaxReservedChannels));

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
            // Added to the step and code that Failed has just stored. Channels read before this
            // one stay in the array.
            failure.channel = i;
            failure.input = input;
            if ( input )
                wxLogError(wxGetTranslation("Fail to get input channel info. Channel number %d."), i);
            else
                wxLogError(wxGetTranslation("Fail to get output channel info. Channel number %d."), i);
            return false;
        }
        // ChannelInfo takes its own converted copy of the fields, so the next round may overwrite
        // the record.
        channels.Add(ChannelInfo(record));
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

// Does not call Reset itself. The channel and rate lists are appended to, so an object used again
// needs a Reset first, or it would list the earlier driver's entries as well.
bool DriverInfo::Collect(DriverEntry& entry, void* sysHandle)
{
    // LoadDriver logs the reason and fills `failure` itself.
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
    // Optional in ASIO, so a refusal is an answer to keep and not a reason to stop.
    outputReady = !AsioFailed(entry.outputReady());
    if ( Failed(failure, DriverFailure::kLatencies, entry.getLatencies(&inputLatency, &outputLatency)) )
    {
        wxLogError(wxGetTranslation("Unable to get latencies"));
        return false;
    }
    capabilities = ProbeCapabilities(entry);

    // Inputs come first, and the outputs are not asked about once an input has failed.
    if ( !CollectChannels(entry, true, numInputs, inputChannels, failure)
         || !CollectChannels(entry, false, numOutputs, outputChannels, failure) )
        return false;

    ProbeSampleRates(entry, supportedRates);
    return true;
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
        // The bit is the selector's distance from the first one: kAsioCanInputGain lies 4 above
        // kAsioCanInputMonitor, so it sets 1 << 4, which is 0x010.
        if ( SupportsSelector(entry, selector) )
            word |= 1 << (selector - kAsioCanInputMonitor);
    }

    // Both format queries share one record, as drivers have always seen it.
    ASIOIoFormat format;
    std::memset(&format, 0, sizeof(format));
    format.FormatType = kASIOPCMFormat;
    if ( !AsioFailed(entry.future(kAsioCanDoIoFormat, &format)) )
        word |= 0x100;
    // Only the format type is set anew; anything the driver wrote elsewhere in the record during
    // the PCM query is still there for this one.
    format.FormatType = kASIODSDFormat;
    if ( !AsioFailed(entry.future(kAsioCanDoIoFormat, &format)) )
        word |= 0x200;
    return word;
}

void ProbeSampleRates(DriverEntry& entry, wxArrayInt& rates)
{
    for ( size_t i = 0; i < WXSIZEOF(kProbeSampleRates); ++i )
    {
        // Stricter than the AsioFailed tests above: an answer other than ASE_OK leaves the rate
        // out, without logging or stopping the loop.
        if ( entry.canSampleRate(static_cast<ASIOSampleRate>(kProbeSampleRates[i])) == ASE_OK )
            rates.Add(kProbeSampleRates[i]);
    }
}
