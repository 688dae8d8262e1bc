/*
 * Prints the text report piece by piece as the walk over the drivers calls in, keeping no driver's
 * data between calls. The dump level thins out the frame: below 1 a driver is just its name, and
 * from 1 on it also has its CLSID, its path and a closing separator. Details, channels and streams
 * are printed without a level test, because the walk decides whether to call for them.
 */
#include "app/textreport.h"

#include <wx/crt.h>
#include <wx/intl.h>

#include "app/streamreport.h"
#include "driver/sampletype.h"
#include "platform/console.h"
#include "platform/visibletext.h"

using platform::ReportPrintf;
using platform::VisibleText;

static wxString Separator()
{
    return wxString('=', 70) + '\n';
}

TextReport::TextReport(long level)
    : dumpLevel(level),
      viewLines(false)
{
}

void TextReport::NoDriverKey(ScanStep)
{
    ReportPrintf(wxGetTranslation("Cannot find any ASIO driver.\n"));
}

void TextReport::BeginList(size_t count)
{
    if ( dumpLevel < 1 )
        return;
    // The cast matches the argument to %d, as size_t can be wider than int.
    ReportPrintf(wxGetTranslation("Found %d ASIO driver(s).\n"), static_cast<int>(count));
    ReportPrintf("%s", Separator());
}

void TextReport::BeginDriver(const DriverEntry& entry)
{
    ReportPrintf(wxGetTranslation("Name: %s\n"), VisibleText(entry.GetName()));
    if ( dumpLevel < 1 )
        return;
    ReportPrintf(wxGetTranslation("CLSID: %s\n"), VisibleText(entry.GetClsid()));
    ReportPrintf(wxGetTranslation("Path: %s\n"), VisibleText(entry.GetPath()));
    if ( viewLines )
        ReportPrintf(wxGetTranslation("View: %d-bit\n"), entry.GetViewBits());
}

void TextReport::Details(const DriverInfo& info)
{
    ReportPrintf(wxGetTranslation("Version: %d\n"), info.version);
    ReportPrintf(wxGetTranslation("Input channels: %d\nOutput channels %d\n"), info.numInputs,
                 info.numOutputs);
    ReportPrintf(wxGetTranslation("Buffer sizes: min %d, max %d, preferred %d, granularity %d\n"),
                 info.minSize, info.maxSize, info.preferredSize, info.granularity);
    ReportPrintf(wxGetTranslation("Current sample rate: %.2fHz\n"), info.sampleRate);

    // Each rate is added with its separator and the last two characters are then cut: "44100Hz,
    // 48000Hz, " becomes "44100Hz, 48000Hz". A translation of the format must therefore also end
    // in two characters that can go. With no rates the list stays empty and nothing is cut.
    wxString rates;
    const wxArrayInt& supported = info.supportedRates;
    for ( size_t i = 0; i < supported.GetCount(); ++i )
        rates += wxString::Format(wxGetTranslation("%dHz, "), supported[i]);
    if ( !supported.IsEmpty() )
        rates.RemoveLast(2);
    ReportPrintf(wxGetTranslation("Supported rates: %s\n"), rates);

    ReportPrintf(wxGetTranslation("ASIOOutputReady: %s\n"),
                 info.outputReady ? wxGetTranslation("supported") : wxGetTranslation("not supported"));
    ReportPrintf(wxGetTranslation("Latencies: input %d, output %d\n"), info.inputLatency,
                 info.outputLatency);
}

void TextReport::Capability(const wchar_t* name, bool supported)
{
    ReportPrintf("%s: %s\n", name, supported ? wxGetTranslation("Yes") : wxGetTranslation("No"));
}

void TextReport::Channel(int32_t position, bool input, const ChannelInfo& channel)
{
    ReportPrintf(input ? wxGetTranslation("Input channel %d %s\n") : wxGetTranslation("Output channel %d %s\n"),
                 position, channel.isActive ? wxGetTranslation("active") : wxGetTranslation("not active"));
    ReportPrintf(wxGetTranslation("\tName: %s\n"), VisibleText(channel.name));
    ReportPrintf(wxGetTranslation("\tSample type: %d (%s)\n"), channel.type, SampleTypeName(channel.type));
    ReportPrintf(wxGetTranslation("\tChannel group: %d\n"), channel.group);
}

void TextReport::Stream(const DriverInfo& info, const StreamFigures& figures)
{
    // The text is passed as an argument, not as the format, so that a percent sign in a channel
    // name is printed as it is. Its lines bring their own newlines.
    ReportPrintf("%s", StreamReportText(info, figures));
}

void TextReport::EndDriver()
{
    // The same limit as in BeginList, so that the separators either frame all the blocks or are
    // absent.
    if ( dumpLevel >= 1 )
        ReportPrintf("%s", Separator());
}
