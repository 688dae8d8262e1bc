#include "app/detailreport.h"

#include <wx/crt.h>
#include <wx/hashmap.h>
#include <wx/intl.h>

#include "app/isolation.h"
#include "platform/console.h"

using platform::ReportPrintf;

namespace
{

struct SampleTypeRow
{
    ASIOSampleType type;
    const wchar_t* name;
};

static const SampleTypeRow kSampleTypeNames[] = {
    { 0, L"ASIOSTInt16MSB" },
    { 1, L"ASIOSTInt24MSB" },
    { 2, L"ASIOSTInt32MSB" },
    { 3, L"ASIOSTFloat32MSB" },
    { 4, L"ASIOSTFloat64MSB" },
    { 8, L"ASIOSTInt32MSB16" },
    { 9, L"ASIOSTInt32MSB18" },
    { 10, L"ASIOSTInt32MSB20" },
    { 11, L"ASIOSTInt32MSB24" },
    { 16, L"ASIOSTInt16LSB" },
    { 17, L"ASIOSTInt24LSB" },
    { 18, L"ASIOSTInt32LSB" },
    { 19, L"ASIOSTFloat32LSB" },
    { 20, L"ASIOSTFloat64LSB" },
    { 24, L"ASIOSTInt32LSB16" },
    { 25, L"ASIOSTInt32LSB18" },
    { 26, L"ASIOSTInt32LSB20" },
    { 27, L"ASIOSTInt32LSB24" },
    { 32, L"ASIOSTDSDInt8LSB1" },
    { 33, L"ASIOSTDSDInt8MSB1" },
    { 40, L"ASIOSTDSDInt8NER8" },
};

// The capability lines print in the order in which wx's hash map of the
// names, sized 100, has always walked them: 193 buckets, key k in bucket
// k mod 193, so 256 (bucket 63) and 512 (bucket 126) move up among the
// small flags. The order belongs to the output; these are kCapabilityNames
// rows in that order.
static const size_t kCapabilityLineOrder[10] = { 0, 1, 2, 3, 4, 5, 8, 6, 9, 7 };

} // anonymous namespace

wxString SampleTypeName(ASIOSampleType type)
{
    for ( size_t i = 0; i < WXSIZEOF(kSampleTypeNames); ++i )
    {
        if ( kSampleTypeNames[i].type == type )
            return kSampleTypeNames[i].name;
    }
    return wxGetTranslation("???");
}

DetailReport::DetailReport(long level, Isolation* isolated)
    : dumpLevel(level), isolation(isolated)
{
}

void DetailReport::PrintDetails(DriverEntry& entry)
{
    info.Reset();
    if ( dumpLevel < 2 )
        return;

    // Drivers are foreign code that may take the process down: what the
    // report said so far, this driver's name included, is out first.
    platform::FlushConsoleOutput();
    // Nothing more can be reported.
    if ( platform::ConsoleOutputFailed() )
        return;
    if ( isolation )
        isolation->QuestionDriver(entry);
    else if ( info.Collect(entry, GetConsoleWindow()) )
        PrintBlock();
}

void DetailReport::ReleaseDriver(DriverEntry& entry)
{
    // Also after a failed Collect: a driver usually holds its device
    // exclusively, and the entry lives until the process ends.
    if ( dumpLevel < 2 )
        return;
    if ( isolation )
        isolation->ReleaseDriver(entry);
    else
        entry.UnloadDriver();
}

void DetailReport::PrintBlock() const
{
    ReportPrintf(wxGetTranslation("Version: %d\n"), info.GetVersion());

    int32_t inputs, outputs;
    info.GetChannels(inputs, outputs);
    ReportPrintf(wxGetTranslation("Input channels: %d\nOutput channels %d\n"), inputs, outputs);

    int32_t minSize, maxSize, preferredSize, granularity;
    info.GetBufferSizes(minSize, maxSize, preferredSize, granularity);
    ReportPrintf(wxGetTranslation("Buffer sizes: min %d, max %d, preferred %d, granularity %d\n"),
                 minSize, maxSize, preferredSize, granularity);

    ReportPrintf(wxGetTranslation("Current sample rate: %.2fHz\n"), info.GetSampleRate());

    wxString rates;
    const wxArrayInt& supported = info.GetSupportedRates();
    for ( size_t i = 0; i < supported.GetCount(); ++i )
        rates += wxString::Format(wxGetTranslation("%dHz, "), supported[i]);
    if ( !supported.IsEmpty() )
        rates.RemoveLast(2);
    ReportPrintf(wxGetTranslation("Supported rates: %s\n"), rates);

    ReportPrintf(wxGetTranslation("ASIOOutputReady: %s\n"),
                 info.IsOutputReady() ? wxGetTranslation("supported") : wxGetTranslation("not supported"));

    int32_t inputLatency, outputLatency;
    info.GetLatencies(inputLatency, outputLatency);
    ReportPrintf(wxGetTranslation("Latencies: input %d, output %d\n"), inputLatency, outputLatency);

    const int32_t capabilities = info.GetCapabilities();
    for ( size_t i = 0; i < WXSIZEOF(kCapabilityLineOrder); ++i )
    {
        const CapabilityName& row = kCapabilityNames[kCapabilityLineOrder[i]];
        ReportPrintf("%s: %s\n", row.name,
                     (capabilities & row.flag) ? wxGetTranslation("Yes") : wxGetTranslation("No"));
    }

    if ( dumpLevel >= 3 )
    {
        PrintChannels(true);
        PrintChannels(false);
    }
}

void DetailReport::PrintChannels(bool input) const
{
    int32_t inputs, outputs;
    info.GetChannels(inputs, outputs);
    const int32_t count = input ? inputs : outputs;
    // Looked up once per direction, not per channel (see OnRun).
    const wxString heading = input ? wxGetTranslation("Input channel %d %s\n")
                                   : wxGetTranslation("Output channel %d %s\n");
    const wxString active = wxGetTranslation("active");
    const wxString inactive = wxGetTranslation("not active");
    const wxString nameLine = wxGetTranslation("\tName: %s\n");
    const wxString typeLine = wxGetTranslation("\tSample type: %d (%s)\n");
    const wxString groupLine = wxGetTranslation("\tChannel group: %d\n");
    for ( int32_t i = 0; i < count; ++i )
    {
        const ChannelInfo& channel = info.GetChannel(i, input);
        ReportPrintf(heading, i, channel.IsActive() ? active : inactive);
        ReportPrintf(nameLine, channel.GetName());
        ReportPrintf(typeLine, channel.GetType(), SampleTypeName(channel.GetType()));
        ReportPrintf(groupLine, channel.GetGroup());
    }
}
