#include "app/detailreport.h"

#include <wx/intl.h>

#include "driver/capabilities.h"
#include "platform/console.h"

namespace
{

// The capability lines are printed in this order, by their flags in
// driver/capabilities.h. This order, and every text of the report (the
// names there and the lines of app/textreport.cpp, the spellings included),
// are what users' scripts and stored reports rely on. It is the order in
// which wx's hash map of the names, sized 100, has always walked them: 193
// buckets, key k in bucket k mod 193, so 256 (bucket 63) and 512 (bucket
// 126) move up among the small flags.
static const int32_t kCapabilityPrintOrder[] = {
    0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x100, 0x040, 0x200, 0x080,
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

    // Drivers are foreign code that may take the process down, so what the
    // report said so far, this driver's name included, is flushed first.
    platform::FlushConsoleOutput();
    // A failed write means that nothing more can be reported, so the driver
    // is not questioned.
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
    const bool streamed = questioner->Stream(entry, info, int(streamSeconds), figures, failure);
    progress.End();
    if ( !streamed )
    {
        if ( failure.step != DriverFailure::kNone )
            writer.Failed(failure);
        return;
    }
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
    for ( int32_t flag : kCapabilityPrintOrder )
        writer.Capability(CapabilityName(flag), (capabilities & flag) != 0);

    if ( dumpLevel >= 3 )
    {
        ReportChannels(true);
        ReportChannels(false);
    }
}

void DetailReport::ReportChannels(bool input)
{
    // The channels questioned: at most kMaxQuestionedChannels of a direction,
    // however many the driver claims.
    const ChannelInfoArray& channels = input ? info.inputChannels : info.outputChannels;
    for ( size_t i = 0; i < channels.GetCount(); ++i )
        writer.Channel(static_cast<int32_t>(i), input, channels[i]);
}
