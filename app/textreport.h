// The report as text: the lines the tool has always printed, byte for byte.
#ifndef ASIOPROBE_APP_TEXTREPORT_H
#define ASIOPROBE_APP_TEXTREPORT_H

#include <wx/string.h>

#include "app/reportwriter.h"

class TextReport : public ReportWriter
{
public:
    explicit TextReport(long dumpLevel);

    virtual void ViewsRead(const std::vector<int>&) wxOVERRIDE { viewLines = true; }
    virtual void NoDriverKey(ScanStep step) wxOVERRIDE;
    // Only the log says it.
    virtual void RegistryUnreadable(const wxString&) wxOVERRIDE {}
    virtual void BeginList(size_t count) wxOVERRIDE;
    virtual void EndList() wxOVERRIDE {}
    // Only the log says it.
    virtual void Skipped(const SkippedDriver&) wxOVERRIDE {}
    virtual void BeginDriver(const DriverEntry& entry) wxOVERRIDE;
    virtual void Details(const DriverInfo& info) wxOVERRIDE;
    virtual void Capability(const wchar_t* name, bool supported) wxOVERRIDE;
    virtual void Channel(int32_t position, bool input, const ChannelInfo& channel) wxOVERRIDE;
    // Only the log says it.
    virtual void Failed(const DriverFailure&) wxOVERRIDE {}
    virtual void Stream(const DriverInfo& info, const StreamFigures& figures) wxOVERRIDE;
    virtual void EndDriver() wxOVERRIDE;

private:
    const long dumpLevel;
    bool viewLines;     // --view: each entry's view after its path
};

#endif
