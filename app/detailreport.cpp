#include "app/detailreport.h"

#include <wx/intl.h>

#include "platform/console.h"

namespace
{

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

DetailReport::DetailReport(long level, ReportWriter& reportWriter, Questioning& choice,
                           size_t listed, long seconds)
    : dumpLevel(level), writer(reportWriter), questioning(choice), questioner(nullptr),
      progress(listed), reported(0), streamSeconds(seconds), streamFailed(false)
{
}

void DetailReport::ReportDetails(DriverEntry& entry)
{
    info.Reset();
    questioner = nullptr;
    ++reported;
    if ( dumpLevel < 2 )
        return;

    // Drivers are foreign code that may take the process down: what the
    // report said so far, this driver's name included, is out first.
    platform::FlushConsoleOutput();
    // Nothing more can be reported.
    if ( platform::ConsoleOutputFailed() )
        return;
    questioner = &questioning.For(entry);
    DriverFailure failure;
    progress.Begin(entry.GetName(), reported);
    const bool answered = questioner->Question(entry, info, failure);
    progress.End();
    if ( !answered )
    {
        writer.Failed(failure);
        return;
    }
    ReportBlock();
    if ( streamSeconds <= 0 )
        return;
    // The block is out before the driver streams for seconds.
    platform::FlushConsoleOutput();
    StreamFigures figures;
    progress.Begin(entry.GetName(), reported);
    const bool streamed = questioner->Stream(entry, info, int(streamSeconds), figures);
    progress.End();
    if ( !streamed )
        return;
    writer.Stream(info, figures);
    streamFailed = streamFailed || figures.Failed();
}

void DetailReport::ReleaseDriver(DriverEntry& entry)
{
    DriverFailure failure;
    if ( questioner && !questioner->Release(entry, failure) )
        writer.Failed(failure);
    questioner = nullptr;
}

void DetailReport::ReportBlock()
{
    writer.Details(info);

    const int32_t capabilities = info.capabilities;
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
    const int32_t count = input ? info.numInputs : info.numOutputs;
    const ChannelInfoArray& channels = input ? info.inputChannels : info.outputChannels;
    for ( int32_t i = 0; i < count; ++i )
        writer.Channel(i, input, channels[i]);
}
