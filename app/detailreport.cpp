#include "app/detailreport.h"

#include <wx/intl.h>

#include "app/isolation.h"
#include "platform/console.h"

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

// The capability lines in print order, each with its bit of the capability
// word. This order, and every text of the report (these names and the lines
// of app/textreport.cpp, the spellings included), are what users' scripts
// and stored reports rely on. It is the order in which wx's hash map of the
// names, sized 100, has always walked them: 193 buckets, key k in bucket
// k mod 193, so 256 (bucket 63) and 512 (bucket 126) move up among the
// small flags.
struct CapabilityLine
{
    const wchar_t* name;
    int32_t flag;
};

static const CapabilityLine kCapabilityLines[] = {
    { L"CanInputMonitor", 0x001 },
    { L"CanTimeInfo", 0x002 },
    { L"CanTimeCode", 0x004 },
    { L"CanTransport", 0x008 },
    { L"CanInputGain", 0x010 },
    { L"CanInputMeter", 0x020 },
    { L"SupportPCMFormat", 0x100 },
    { L"CanOutputGain", 0x040 },
    { L"SupportDSDFormat", 0x200 },
    { L"CanOutputMeter", 0x080 },
};

} // anonymous namespace

const wchar_t* FindSampleTypeName(ASIOSampleType type)
{
    for ( size_t i = 0; i < WXSIZEOF(kSampleTypeNames); ++i )
    {
        if ( kSampleTypeNames[i].type == type )
            return kSampleTypeNames[i].name;
    }
    return nullptr;
}

wxString SampleTypeName(ASIOSampleType type)
{
    const wchar_t* name = FindSampleTypeName(type);
    return name ? wxString(name) : wxGetTranslation("???");
}

DetailReport::DetailReport(long level, ReportWriter& reportWriter, Isolation* isolated,
                           size_t listed)
    : dumpLevel(level), writer(reportWriter), isolation(isolated), progress(listed), reported(0)
{
}

void DetailReport::ReportDetails(DriverEntry& entry)
{
    info.Reset();
    ++reported;
    if ( dumpLevel < 2 )
        return;

    // Drivers are foreign code that may take the process down: what the
    // report said so far, this driver's name included, is out first.
    platform::FlushConsoleOutput();
    // Nothing more can be reported.
    if ( platform::ConsoleOutputFailed() )
        return;
    progress.Begin(entry.GetName(), reported);
    if ( isolation )
    {
        isolation->QuestionDriver(entry, writer);
        progress.End();
        return;
    }
    const bool collected = info.Collect(entry, GetConsoleWindow());
    progress.End();
    if ( collected )
        ReportBlock();
    else
        writer.Failed(info.GetFailure());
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

void DetailReport::ReportBlock()
{
    writer.Details(info);

    const int32_t capabilities = info.GetCapabilities();
    for ( size_t i = 0; i < WXSIZEOF(kCapabilityLines); ++i )
        writer.Capability(kCapabilityLines[i].name, (capabilities & kCapabilityLines[i].flag) != 0);

    if ( dumpLevel >= 3 )
    {
        ReportChannels(true);
        ReportChannels(false);
    }
}

void DetailReport::ReportChannels(bool input)
{
    int32_t inputs, outputs;
    info.GetChannels(inputs, outputs);
    const int32_t count = input ? inputs : outputs;
    for ( int32_t i = 0; i < count; ++i )
        writer.Channel(i, input, info.GetChannel(i, input));
}
