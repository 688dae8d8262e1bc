#include "app/textreport.h"

#include <wx/crt.h>
#include <wx/intl.h>

#include "driver/sampletype.h"
#include "platform/console.h"

using platform::ReportPrintf;

TextReport::TextReport(long level)
    : dumpLevel(level),
      viewLines(false),
      separator(wxString('=', 70) + "\n"),
      nameLine(wxGetTranslation("Name: %s\n")),
      clsidLine(wxGetTranslation("CLSID: %s\n")),
      pathLine(wxGetTranslation("Path: %s\n")),
      yes(wxGetTranslation("Yes")),
      no(wxGetTranslation("No")),
      inputHeading(wxGetTranslation("Input channel %d %s\n")),
      outputHeading(wxGetTranslation("Output channel %d %s\n")),
      active(wxGetTranslation("active")),
      inactive(wxGetTranslation("not active")),
      channelNameLine(wxGetTranslation("\tName: %s\n")),
      sampleTypeLine(wxGetTranslation("\tSample type: %d (%s)\n")),
      channelGroupLine(wxGetTranslation("\tChannel group: %d\n"))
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
    ReportPrintf(wxGetTranslation("Found %d ASIO driver(s).\n"), static_cast<int>(count));
    ReportPrintf("%s", separator);
}

void TextReport::BeginDriver(const DriverEntry& entry)
{
    ReportPrintf(nameLine, entry.GetName());
    if ( dumpLevel < 1 )
        return;
    ReportPrintf(clsidLine, entry.GetClsid());
    ReportPrintf(pathLine, entry.GetPath());
    if ( viewLines )
        ReportPrintf(wxGetTranslation("View: %d-bit\n"), entry.GetViewBits());
}

void TextReport::Details(const DriverInfo& info)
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
}

void TextReport::Capability(const wchar_t* name, bool supported)
{
    ReportPrintf("%s: %s\n", name, supported ? yes : no);
}

void TextReport::Channel(int32_t position, bool input, const ChannelInfo& channel)
{
    ReportPrintf(input ? inputHeading : outputHeading, position, channel.IsActive() ? active : inactive);
    ReportPrintf(channelNameLine, channel.GetName());
    ReportPrintf(sampleTypeLine, channel.GetType(), SampleTypeName(channel.GetType()));
    ReportPrintf(channelGroupLine, channel.GetGroup());
}

void TextReport::EndDriver()
{
    if ( dumpLevel >= 1 )
        ReportPrintf("%s", separator);
}
